/*
 * Decides where a file write may go. A path is normalised as text and matched against the scope's
 * allow and deny patterns, with $HOME standing for the home folder and also for its real location.
 * It is then resolved through links by realLocationOf, checked again, and split by targetBelow
 * into a WriteTarget under the home folder. Files picked in the save dialog skip the patterns:
 * AllowedFiles keeps, under each picked path's display text, a target that pickedFileTarget
 * resolved once. checkWrite uses that target while the text names no other entry. placeOf and
 * folderPlaceOf give the task pool the folder a write works in.
 */
#include "path_scope.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace brivel::shell {

namespace {

// Empty components are dropped, so "/a//b/" gives {"a", "b"} and "/" gives none. The loop runs to
// start == size so that the last name is taken; the views point into `path`, which must outlive
// them.
std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// "*" matches any run of characters; a name beginning with "." is matched only by a pattern that
// begins with "." itself.
bool globMatches(std::string_view glob, std::string_view name) {
  // So "*" never matches ".bashrc", while ".b*" can.
  if (!name.empty() && name.front() == '.' && (glob.empty() || glob.front() != '.')) return false;
  // Backtracking matcher: starG and starN remember the last "*" and where it began to match. On a
  // mismatch the star takes one more character. Example: "a*c" against "abxc" takes 'a', then
  // retries 'c' at 'b' and at 'x', and matches at the final 'c'.
  std::size_t g = 0, n = 0, starG = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (g < glob.size() && glob[g] == '*') {
      starG = g++;
      starN = n;
    } else if (g < glob.size() && glob[g] == name[n]) {
      ++g;
      ++n;
    } else if (starG != std::string_view::npos) {
      g = starG + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

struct PatternPart {
  enum Kind { Literal, Glob, AnyComponents } kind;
  std::string_view text;
};

// Recursive match of pattern parts from index p against path components from index i; both must
// run out together.
bool matchParts(const std::vector<PatternPart>& pattern, std::size_t p, const std::vector<std::string_view>& path,
                std::size_t i) {
  if (p == pattern.size()) return i == path.size();
  const PatternPart& part = pattern[p];
  switch (part.kind) {
    case PatternPart::Literal:
      return i < path.size() && path[i] == part.text && matchParts(pattern, p + 1, path, i + 1);
    case PatternPart::Glob:
      return i < path.size() && globMatches(part.text, path[i]) && matchParts(pattern, p + 1, path, i + 1);
    case PatternPart::AnyComponents:
      for (std::size_t k = i;; ++k) {
        if (matchParts(pattern, p + 1, path, k)) return true;
        if (k == path.size() || path[k].front() == '.') return false;
      }
  }
  return false;
}

// Root is special-cased so that no "//" appears; an empty rest gives the folder unchanged.
std::string joinPath(const std::string& folder, std::string_view rest) {
  if (rest.empty()) return folder;
  if (folder == "/") return "/" + std::string(rest);
  return folder + "/" + std::string(rest);
}

std::optional<std::string> realPathOf(const std::string& path) {
  // realpath with a null buffer allocates the result with malloc, so it is released with free. The
  // result is absent on any failure, with errno left by realpath.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // "/a" gives "/", "/a/b" gives "/a", and text with no slash also gives "/".
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// A path the system could not take as it stands: too long as a whole, or a name too long.
bool tooLongForTheSystem(std::string_view path) {
  if (path.size() >= PATH_MAX) return true;  // PATH_MAX counts the terminating NUL
  for (std::string_view part : componentsOf(path)) {
    // NAME_MAX does not count a NUL, hence ">" here against ">=" for PATH_MAX.
    if (part.size() > NAME_MAX) return true;
  }
  return false;
}

// Splits `location` (absolute, normalised, strictly below `folder`) into the folder part below
// `folder` and the last name.
WriteTarget targetBelow(const std::string& folder, const std::string& location, bool namesFolder) {
  // Example: folder "/home/u" and location "/home/u/docs/a.txt" give below "docs/a.txt",
  // folderBelow "docs" and name "a.txt". With folder "/" the part below starts right after the
  // leading slash.
  const std::size_t start = folder == "/" ? 1 : folder.size() + 1;
  const std::string below = location.substr(start);
  const auto slash = below.rfind('/');
  WriteTarget target;
  target.openPath = location + (namesFolder ? "/" : "");
  target.scopeFolder = folder;
  target.folderBelow = slash == std::string::npos ? std::string() : below.substr(0, slash);
  target.name = slash == std::string::npos ? below : below.substr(slash + 1);
  target.namesFolder = namesFolder;
  return target;
}

bool isBelow(std::string_view folder, std::string_view location) {
  if (folder.empty()) return false;
  if (folder == "/") return location.size() > 1 && location.front() == '/';
  // Strictly below only: "/home/u" itself and "/home/uu/x" are both refused, the latter because
  // the byte after the folder must be '/'.
  return location.size() > folder.size() + 1 && location.starts_with(folder) && location[folder.size()] == '/';
}

}  // namespace

std::optional<std::string> normalizeAbsolutePath(std::string_view path, bool* trailingSlash) {
  if (trailingSlash) *trailingSlash = false;
  // A NUL would cut the path short at the system call, so such text is refused outright.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> kept;
  for (std::string_view part : componentsOf(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root: "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  // Only a path that still names something below the root reports a trailing slash; "/" and
  // "/a/../" do not.
  if (trailingSlash) *trailingSlash = path.size() > 1 && path.back() == '/' && !kept.empty();
  std::string out;
  for (std::string_view part : kept) {
    out.push_back('/');
    out.append(part);
  }
  return out.empty() ? "/" : out;
}

bool pathMatchesPattern(std::string_view normalizedPath, std::string_view pattern, std::string_view home) {
  std::vector<PatternPart> parts;
  std::string_view rest = pattern;
  if (rest.starts_with("$HOME")) {
    const auto homeParts = componentsOf(home);
    // A relative, empty or root home matches nothing, as do home names "." or "..".
    if (home.empty() || home.front() != '/' || homeParts.empty()) return false;
    for (std::string_view part : homeParts) {
      if (part == "." || part == "..") return false;
      parts.push_back({PatternPart::Literal, part});
    }
    rest.remove_prefix(5);
    // "$HOME" must be followed by "/" or nothing, so "$HOMEX/..." is refused.
    if (!rest.empty() && rest.front() != '/') return false;
  } else if (rest.empty() || rest.front() != '/') {
    return false;  // other variables are unknown here and match nothing
  }
  for (std::string_view part : componentsOf(rest)) {
    // "**" is special only as a whole component; "a**b" is an ordinary glob.
    if (part == "**") parts.push_back({PatternPart::AnyComponents, part});
    else if (part.find('*') != std::string_view::npos) parts.push_back({PatternPart::Glob, part});
    else parts.push_back({PatternPart::Literal, part});
  }
  return matchParts(parts, 0, componentsOf(normalizedPath), 0);
}

std::optional<std::string> realLocationOf(const std::string& normalizedPath, int* error) {
  // ELOOP is preset so that running out of the 40 link hops reports it.
  if (error) *error = ELOOP;
  std::string current = normalizedPath;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) == 0) {
      // lstat sees a link at the path itself; for anything else realpath resolves the links left
      // in the parent folders.
      if (!S_ISLNK(info.st_mode)) {
        auto real = realPathOf(current);
        if (!real && error) *error = errno;
        return real;
      }
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
      if (length < 0) {
        if (error) *error = errno;
        return std::nullopt;
      }
      target.resize(static_cast<std::size_t>(length));
      // A relative link target is taken from the link's own folder.
      if (target.empty() || target.front() != '/') target = joinPath(parentOf(current), target);
      auto next = normalizeAbsolutePath(target);
      if (!next) return std::nullopt;
      current = *next;
      continue;
    }
    // Not there (yet): the nearest existing folder decides where the file would be created.
    std::string folder = parentOf(current);
    std::string tail = current.substr(folder == "/" ? 1 : folder.size() + 1);
    for (;;) {
      if (auto real = realPathOf(folder)) return joinPath(*real, tail);
      if (folder == "/") return std::nullopt;
      const std::string up = parentOf(folder);
      tail = folder.substr(up == "/" ? 1 : up.size() + 1) + "/" + tail;
      folder = up;
    }
  }
  return std::nullopt;
}

std::string forbiddenPathMessage(std::string_view path) { return "forbidden path: " + escapedForMessage(path); }

WriteTarget pickedFileTarget(std::string_view pickedPath) {
  WriteTarget refused;
  refused.openPath = std::string(pickedPath);
  const auto normalized = normalizeAbsolutePath(pickedPath);
  // The checks run in order, so the first reason found becomes the refusal: EINVAL for an unusable
  // path, EISDIR for the root, ENAMETOOLONG for a path the system cannot take.
  if (!normalized) refused.refusal = EINVAL;
  else if (*normalized == "/") refused.refusal = EISDIR;
  else if (tooLongForTheSystem(*normalized)) refused.refusal = ENAMETOOLONG;
  if (refused.refusal) return refused;
  int error = 0;
  const auto real = realLocationOf(*normalized, &error);
  if (!real || *real == "/") {
    // The real location may itself be the root; otherwise the errno reported by realLocationOf is
    // passed on.
    refused.refusal = real ? EISDIR : error;
    return refused;
  }
  // The scope folder is "/", so folderBelow holds the whole folder path below the root.
  return targetBelow("/", *real, false);
}

std::string displayPathOf(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t length = utf8SequenceAt(path, at);
    if (length == 0) {
      // Each byte that is not part of a valid sequence becomes one U+FFFD, so two stray bytes give
      // two replacement characters.
      shown.append("\xEF\xBF\xBD");
      ++at;
    } else {
      shown.append(path.substr(at, length));
      at += length;
    }
  }
  return shown;
}

bool shownTextNamesAnotherEntry(std::string_view shown, std::string_view picked) {
  const auto shownParts = componentsOf(shown), pickedParts = componentsOf(picked);
  std::string spelt;
  for (std::size_t i = 0; i < shownParts.size(); ++i) {
    spelt.push_back('/');
    spelt.append(shownParts[i]);
    // Components spelt the same in both are skipped. At the first one that differs, the text's own
    // prefix is looked up with lstat, without following a link, and its existence is the answer.
    if (i < pickedParts.size() && shownParts[i] == pickedParts[i]) continue;
    struct stat info {};
    return ::lstat(spelt.c_str(), &info) == 0;
  }
  return false;
}

void AllowedFiles::add(std::string_view pickedPath, WriteTarget target) {
  auto normalized = normalizeAbsolutePath(pickedPath);
  // Invalid paths and the root are dropped silently.
  if (!normalized || *normalized == "/") return;
  // The path is normalised before its display text is built, so the key matches what checkWrite
  // looks up after it normalises the page's text.
  std::string shown = displayPathOf(*normalized);
  std::lock_guard lock(mutex_);
  // A later pick shown by the same text replaces the earlier one.
  files_.insert_or_assign(std::move(shown), PickedFile{std::move(*normalized), std::move(target)});
}

std::optional<PickedFile> AllowedFiles::find(std::string_view normalizedPath) const {
  std::lock_guard lock(mutex_);
  // std::less<> lets the string_view be looked up without building a string.
  const auto it = files_.find(normalizedPath);
  if (it == files_.end()) return std::nullopt;
  // A copy is returned, so checkWrite can set namesFolder without touching the stored entry.
  return it->second;
}

FsScope::FsScope(PathScopePatterns patterns, std::string homeFolder, const AllowedFiles* picked)
    : patterns_(std::move(patterns)), picked_(picked) {
  // An invalid home or "/" leaves home_ empty. scopeAllows then refuses every path, and only
  // picked files can be written.
  if (auto normalized = normalizeAbsolutePath(homeFolder); normalized && *normalized != "/") {
    home_ = *normalized;
    // If the home cannot be resolved, its text form serves as the real home too.
    realHome_ = realPathOf(home_).value_or(home_);
  }
}

bool FsScope::scopeAllows(std::string_view normalizedPath) const {
  if (home_.empty()) return false;
  const auto matchesAny = [&](const std::vector<std::string>& list) {
    for (const std::string& pattern : list) {
      if (pathMatchesPattern(normalizedPath, pattern, home_)) return true;
      // Each pattern is also tried with the real home, so that a "$HOME" pattern still matches
      // once links have been resolved to the real location.
      if (realHome_ != home_ && pathMatchesPattern(normalizedPath, pattern, realHome_)) return true;
    }
    return false;
  };
  // Deny wins over allow.
  return !matchesAny(patterns_.deny) && matchesAny(patterns_.allow);
}

std::variant<WriteTarget, std::string> FsScope::checkWrite(std::string_view path) const {
  // The raw text is measured before normalising, so an overlong path is refused even if ".." would
  // shorten it.
  if (tooLongForTheSystem(path)) return forbiddenPathMessage(path);
  bool trailingSlash = false;
  const auto normalized = normalizeAbsolutePath(path, &trailingSlash);
  if (!normalized || *normalized == "/") return forbiddenPathMessage(path);
  if (auto pickedFile = picked_ ? picked_->find(*normalized) : std::nullopt) {
    // The stored target holds when the bytes are the picked ones exactly, or when the shown text
    // names no entry of its own on disk.
    if (pickedFile->pickedPath == *normalized || !shownTextNamesAnotherEntry(*normalized, pickedFile->pickedPath)) {
      // Where the picked path led when the user chose it.
      pickedFile->target.namesFolder = trailingSlash;
      return std::move(pickedFile->target);
    }
  }
  // Both the spelt path and its real location must pass, so a link inside the scope that leads
  // outside it is refused.
  if (!scopeAllows(*normalized)) return forbiddenPathMessage(path);
  const auto real = realLocationOf(*normalized);
  if (!real || !scopeAllows(*real)) return forbiddenPathMessage(path);
  // The real home is tried first. A location the patterns allow but that lies outside both home
  // folders, such as one matched by an absolute pattern elsewhere, is refused below.
  for (const std::string* folder : {&realHome_, &home_}) {
    if (isBelow(*folder, *real)) return targetBelow(*folder, *real, trailingSlash);
  }
  return forbiddenPathMessage(path);
}

std::string folderPlaceOf(std::string_view path) {
  // Overlong text is refused before normalising; the root and invalid paths give "".
  const auto normalized = path.size() < PATH_MAX ? normalizeAbsolutePath(path) : std::nullopt;
  if (!normalized || *normalized == "/") return {};
  return parentOf(*normalized);
}

std::string FsScope::placeOf(std::string_view path) const {
  const auto normalized = path.size() < PATH_MAX ? normalizeAbsolutePath(path) : std::nullopt;
  if (auto pickedFile = normalized && picked_ ? picked_->find(*normalized) : std::nullopt) {
    // A picked file that carries a refusal falls back to the place the text alone gives.
    if (!pickedFile->target.refusal) return parentOf(pickedFile->target.openPath);
  }
  return folderPlaceOf(path);
}

}  // namespace brivel::shell
