/*
 * Parses "major.minor.patch", with an optional "-preRelease" and "+build", into a SemanticVersion.
 * Any malformed piece throws std::invalid_argument naming the whole text.
 */
#include "context.h"

#include <charconv>
#include <stdexcept>

namespace brivel::shell {

namespace {

unsigned parseNumber(std::string_view part, const std::string& text) {
  // "0" is accepted, but "01" and an empty part are rejected.
  if (part.empty() || (part.size() > 1 && part.front() == '0')) {
    throw std::invalid_argument("invalid semantic version: " + text);
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars fails on a sign, a non-digit or unsigned overflow. The end check rejects trailing
  // characters, as in "1a".
  if (error != std::errc() || end != part.data() + part.size()) {
    throw std::invalid_argument("invalid semantic version: " + text);
  }
  return value;
}

}  // namespace

SemanticVersion parseSemanticVersion(const std::string& text) {
  std::string_view rest = text;
  SemanticVersion version;
  // The build is split off first at the first '+', so in "1.2.3-rc+b-1" the build is "b-1" and its
  // dash never reaches the pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (version.build.empty()) throw std::invalid_argument("invalid semantic version: " + text);
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.preRelease = std::string(rest.substr(dash + 1));
    if (version.preRelease.empty()) throw std::invalid_argument("invalid semantic version: " + text);
    rest = rest.substr(0, dash);
  }
  const auto first = rest.find('.');
  const auto second = first == std::string_view::npos ? first : rest.find('.', first + 1);
  // At least two dots are required, so "1.2" throws. A third dot leaves "3.4" as the patch, which
  // parseNumber rejects.
  if (second == std::string_view::npos) throw std::invalid_argument("invalid semantic version: " + text);
  version.major = parseNumber(rest.substr(0, first), text);
  version.minor = parseNumber(rest.substr(first + 1, second - first - 1), text);
  version.patch = parseNumber(rest.substr(second + 1), text);
  return version;
}

}  // namespace brivel::shell
