/*
 * Writes fatal reports to standard error and turns them into a FatalErrorReported exception.
 */
#include "fatal.h"

#include <cstdio>

namespace brivel {

namespace {

// Keeps the path from the last "/src/" on: "/b/brivel/src/lib/app.cpp" gives "src/lib/app.cpp".
// Without one, the whole path stays.
std::string_view shortFileName(std::string_view file) {
  const auto at = file.rfind("/src/");
  return at == std::string_view::npos ? file : file.substr(at + 1);
}

}  // namespace

void reportFatal(std::string_view message, std::string_view where) {
  std::fprintf(stderr, "fatal error at %.*s: %.*s\n", static_cast<int>(where.size()), where.data(),
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void fatal(std::string_view message, std::source_location where) {
  const std::string location = std::string(shortFileName(where.file_name())) + ":" + std::to_string(where.line());
  reportFatal(message, location);
  throw FatalErrorReported();
}

}  // namespace brivel
