// The path test of the file commands: the scope's patterns, the runtime list of files picked in the
// save dialog, and the real location of a target behind links.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "permissions.h"

namespace brivel::shell {

// Where a checked write goes. `openPath` is the resolved location. The write opens `scopeFolder`
// (the home folder, or "/" for a file picked in the save dialog), then `folderBelow` beneath
// it without following a link at any component, and names `name` in that folder; a link at `name`
// is never followed either. `namesFolder` is set when the path ended in "/". A target with a
// `refusal` (an errno) is not opened at all: the write fails with that error.
struct WriteTarget {
  std::string openPath;
  std::string scopeFolder;
  std::string folderBelow;  // "" for the scope folder itself, else "a/b"
  std::string name;
  bool namesFolder = false;
  int refusal = 0;
};

// "/a//b/./c/../d" → "/a/b/d". Absent for a relative path or one holding a NUL byte. `trailingSlash`
// reports whether the path ended in "/" (it then names a folder).
std::optional<std::string> normalizeAbsolutePath(std::string_view path, bool* trailingSlash = nullptr);

// Matches an absolute, normalised path against one pattern with "$HOME" standing for `home`.
// "*" and "**" never match a name that begins with "."; an empty home or "/" matches nothing.
bool pathMatchesPattern(std::string_view normalizedPath, std::string_view pattern, std::string_view home);

// The real location of an absolute, normalised path: links followed (the target's own too), and
// for a path that does not exist yet, the real location of its nearest existing folder followed by
// the rest. Absent on a link loop (`error` then gets ELOOP, or the errno of a link that cannot be read).
std::optional<std::string> realLocationOf(const std::string& normalizedPath, int* error = nullptr);

// Where writes to a file picked in the save dialog go, resolved once when the dialog answers: the
// real location of the picked path (links followed, the file's own too, as a write without the
// dialog follows them), to be reached by the no-link rules from then on: its folder is walked from
// "/" without following links, and a link put at its name later is refused, never followed. A path that cannot be resolved gives a target that refuses with the error.
WriteTarget pickedFileTarget(std::string_view pickedPath);

// The place of work on `path` for the task pool (see TaskPlace), told by the text alone: the folder
// the path names; "" for no valid path.
std::string folderPlaceOf(std::string_view path);

// A path as the page is given it: the path's bytes where they are UTF-8, each byte that is not
// replaced by U+FFFD. Valid UTF-8, so that it comes back from the page byte for byte.
std::string displayPathOf(std::string_view path);

// Whether `shown`, the text the page was given for the picked path `picked` (the two differ only
// where the picked bytes are not UTF-8), names an entry of its own on the disk: whether the path
// as the text spells it exists up to the first name where the two differ. Both normalised.
bool shownTextNamesAnotherEntry(std::string_view shown, std::string_view picked);

// A file picked in the save dialog: the picked path's own bytes (normalised) and where writes to
// it go, resolved when the dialog answered.
struct PickedFile {
  std::string pickedPath;
  WriteTarget target;
};

// The runtime list of files picked in the save dialog. It lives in memory only and is guarded by a
// lock: the dialog adds its entry before it answers, so a write sent after the answer sees it.
// Each entry is found by the text the page was given for the file (displayPathOf the picked
// path), and keeps the picked path's own bytes where they are not UTF-8. Of two picks shown by the
// same text, the later one holds.
class AllowedFiles {
 public:
  // Adds exactly one file (not its folder).
  void add(std::string_view pickedPath, WriteTarget target);
  std::optional<PickedFile> find(std::string_view normalizedShownPath) const;
  bool contains(std::string_view normalizedShownPath) const { return find(normalizedShownPath).has_value(); }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PickedFile, std::less<>> files_;
};

class FsScope {
 public:
  FsScope(PathScopePatterns patterns, std::string homeFolder, const AllowedFiles* picked = nullptr);

  // The target of a write to `path`, or the error text "forbidden path: <path>". A path longer
  // than PATH_MAX or with a component longer than NAME_MAX is refused before any look at the disk.
  // The text of a picked file leads to the picked bytes only while it names nothing else: where
  // the text, spelt as it is, names an entry of its own, that entry is meant, under the scope's
  // rules like any other path.
  std::variant<WriteTarget, std::string> checkWrite(std::string_view path) const;

  // folderPlaceOf, but for a picked file the folder that its path led to when it was picked.
  std::string placeOf(std::string_view path) const;

  const std::string& home() const { return home_; }

 private:
  bool scopeAllows(std::string_view normalizedPath) const;

  PathScopePatterns patterns_;
  std::string home_;
  std::string realHome_;
  const AllowedFiles* picked_;
};

// "forbidden path: <path>", the path as escapedForMessage shows it.
std::string forbiddenPathMessage(std::string_view path);

}  // namespace brivel::shell
