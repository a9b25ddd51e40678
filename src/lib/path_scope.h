// The path test of the file commands: the scope's patterns, the runtime list of files picked in the
// save dialog, and the real location of a target behind links.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "permissions.h"

namespace brivel::shell {

// Where a checked write goes. `openPath` is the resolved location. The write opens `scopeFolder`
// (the home folder, or the folder of a file picked in the save dialog), then `folderBelow` beneath
// it without following a link at any component, and names `name` in that folder; a link at `name`
// is never followed either. `namesFolder` is set when the path ended in "/".
struct WriteTarget {
  std::string openPath;
  std::string scopeFolder;
  std::string folderBelow;  // "" for the scope folder itself, else "a/b"
  std::string name;
  bool namesFolder = false;
};

// "/a//b/./c/../d" → "/a/b/d". Absent for a relative path or one holding a NUL byte. `trailingSlash`
// reports whether the path ended in "/" (it then names a folder).
std::optional<std::string> normalizeAbsolutePath(std::string_view path, bool* trailingSlash = nullptr);

// Matches an absolute, normalised path against one pattern with "$HOME" standing for `home`.
// "*" and "**" never match a name that begins with "."; an empty home or "/" matches nothing.
bool pathMatchesPattern(std::string_view normalizedPath, std::string_view pattern, std::string_view home);

// The real location of an absolute, normalised path: links followed (the target's own too), and
// for a path that does not exist yet, the real location of its nearest existing folder followed by
// the rest. Absent on a link loop.
std::optional<std::string> realLocationOf(const std::string& normalizedPath);

// The runtime list of files picked in the save dialog. It lives in memory only and is guarded by a
// lock: the dialog adds its entry before it answers, so a write sent after the answer sees it.
class AllowedFiles {
 public:
  // Adds exactly one file (not its folder).
  void add(std::string_view absolutePath);
  bool contains(std::string_view normalizedPath) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> files_;
};

class FsScope {
 public:
  FsScope(PathScopePatterns patterns, std::string homeFolder, const AllowedFiles* picked = nullptr);

  // The target of a write to `path`, or the error text "forbidden path: <path>". A path longer
  // than PATH_MAX or with a component longer than NAME_MAX is refused before any look at the disk.
  std::variant<WriteTarget, std::string> checkWrite(std::string_view path) const;

  const std::string& home() const { return home_; }

 private:
  bool scopeAllows(std::string_view normalizedPath) const;

  PathScopePatterns patterns_;
  std::string home_;
  std::string realHome_;
  const AllowedFiles* picked_;
};

// "forbidden path: <path>", a NUL byte of the path written as "\x00" so that no reader cuts it there.
std::string forbiddenPathMessage(std::string_view path);

}  // namespace brivel::shell
