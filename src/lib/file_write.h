// Writing a whole file to a checked target, with the error texts the page receives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "path_scope.h"

namespace brivel::shell {

// How the folder of a target is reached from its scope folder: `Beneath` asks the kernel to
// resolve it beneath the scope folder without links (openat2), and walks one name at a time where
// the kernel cannot; `ByComponent` always walks.
enum class FolderWalk { Beneath, ByComponent };

// Replaces the file with exactly these bytes, or leaves it as it was. The bytes go to a new
// temporary file in the target's folder (mode 0666 less the umask, or the old file's mode), which
// is flushed to disk and then renamed over the target; the folder is flushed after the rename. The
// folder is opened from the scope folder without following links, and the temporary file is made
// and renamed relative to it, so the write lands in the folder that was checked. A link at the
// target's name is refused, never followed nor replaced, as is an existing target that is not a
// regular file. Temporary files of the same target left by a write that was killed midway are
// removed first (only those no write holds). `shownPath` is the path as the page gave it; the
// answer is absent on success or one of "failed to open file at path: <p> with error: <e>" and
// "failed to write bytes to file at path: <p> with error: <e>", with <p> and <e> as
// escapedForMessage shows them.
std::optional<std::string> writeWholeFile(const WriteTarget& target, std::string_view shownPath,
                                          std::span<const std::uint8_t> bytes,
                                          FolderWalk walk = FolderWalk::Beneath);

// Opens the target itself for writing in place (`flags` of open(2); O_NOFOLLOW is always added),
// through its folder as above. Only a regular file is opened (a link is refused as above); no open
// waits on a pipe or a device.
// The descriptor, or the failure text as above.
std::variant<int, std::string> openTargetForWriting(const WriteTarget& target, std::string_view shownPath, int flags,
                                                    unsigned mode, FolderWalk walk = FolderWalk::Beneath);

// Opens the folder `below` ("" or "a/b", plain names only) beneath the open folder `base`, never
// following a link and never leaving `base`. A descriptor (O_RDONLY | O_DIRECTORY) or -errno.
int openFolderBeneath(int base, std::string_view below, FolderWalk walk = FolderWalk::Beneath);

// Writes every byte to an open descriptor; the errno of the failure, or 0.
int writeAll(int fd, std::span<const std::uint8_t> bytes);

std::string openFailureMessage(std::string_view shownPath, int error);
std::string openFailureMessage(std::string_view shownPath, std::string_view errorText);
std::string writeFailureMessage(std::string_view shownPath, int error);
std::string writeFailureMessage(std::string_view shownPath, std::string_view errorText);

}  // namespace brivel::shell
