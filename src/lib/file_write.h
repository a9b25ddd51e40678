// Writing a whole file to a checked target, with the error texts the page receives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "path_scope.h"

namespace brivel::shell {

// Creates or empties the file and writes every byte. `shownPath` is the path as the page gave it;
// the answer is absent on success or one of "failed to open file at path: <p> with error: <e>" and
// "failed to write bytes to file at path: <p> with error: <e>" (a failed close counts as a failed write).
std::optional<std::string> writeWholeFile(const WriteTarget& target, std::string_view shownPath,
                                          std::span<const std::uint8_t> bytes);

// Writes every byte to an open descriptor; the errno of the failure, or 0.
int writeAll(int fd, std::span<const std::uint8_t> bytes);

std::string openFailureMessage(std::string_view shownPath, int error);
std::string writeFailureMessage(std::string_view shownPath, int error);

}  // namespace brivel::shell
