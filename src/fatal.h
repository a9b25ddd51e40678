// Fatal errors of the host: reported once on standard error where they arise, then carried to the
// process entry, which ends the process with status 101.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace brivel {

inline constexpr int kFatalExitStatus = 101;

// Thrown after the report has been written.
struct FatalErrorReported : std::exception {
  const char* what() const noexcept override { return "fatal error (already reported)"; }
};

// "fatal error at <file>:<line>: <message>" on standard error, then FatalErrorReported.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

void reportFatal(std::string_view message, std::string_view where);

}  // namespace brivel
