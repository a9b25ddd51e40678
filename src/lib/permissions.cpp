/*
 * Shared text rules of the access check: strict UTF-8 sequence lengths, the escaping every refusal
 * message uses, and grant lookup. utf8SequenceAt is the single test that escapedForMessage here
 * and displayPathOf in the path code step through text with.
 */
#include "permissions.h"

namespace brivel::shell {

std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads text[at] unchecked, so callers must pass at < text.size().
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  // 0xC0 and 0xC1 are refused as lead bytes because they only start overlong two-byte forms.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong below U+0800
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong below U+10000
    if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // The length is checked before any continuation byte is read, so a sequence cut off at the end
  // gives 0. Example: "\xE0\x80\x80" gives 0 because its second byte is below 0xA0.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  }
  return length;
}

std::string escapedForMessage(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8SequenceAt(text, at);
    // Escaping goes by byte: "a\nb" becomes "a\x0ab", and tab is escaped as well.
    if (length == 0 || byte < 0x20 || byte == 0x7f) {
      shown.append("\\x");
      shown.push_back(hex[byte >> 4]);
      shown.push_back(hex[byte & 15]);
      ++at;
    } else if (byte == '\\') {
      shown.append("\\\\");
      ++at;
    } else {
      shown.append(text.substr(at, length));
      at += length;
    }
  }
  return shown;
}

std::string refusalMessage(std::string_view commandKey) {
  return "Command " + escapedForMessage(commandKey) + " not allowed by ACL";
}

const CommandGrant* findGrant(const CommandAccessTable& table, std::string_view commandKey, const CallerInfo& caller) {
  const auto it = table.grants.find(commandKey);
  if (it == table.grants.end()) return nullptr;
  const CommandGrant& grant = it->second;
  // The window label must equal the pattern exactly; there is no wildcard matching here.
  if (grant.windowPattern != caller.windowLabel) return nullptr;
  if (grant.localPagesOnly && !caller.localPage) return nullptr;
  return &grant;
}

}  // namespace brivel::shell
