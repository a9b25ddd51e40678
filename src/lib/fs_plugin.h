// The file-system plugin ("fs"): whole-file writing, and opening files for writing only.
//
//   "plugin:fs|write_file"  raw body = the file's bytes; headers `path` (percent-encoded as a URI
//                           component) and `options` (JSON text, may be absent); answers null.
//   "plugin:fs|open"        payload {path, options: {write|append, create, createNew, truncate, mode}};
//                           answers a resource id. Opening for reading is refused.
//   "plugin:fs|write"       raw body = the bytes; header `rid`; answers the number of bytes written.
//
// Every path passes the scope of its grant (see path_scope.h) or the list of files picked in the
// save dialog. The files are written on the task pool.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugin.h"

namespace brivel::shell {

std::unique_ptr<Plugin> makeFsPlugin();

// decodeURIComponent: absent when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace brivel::shell
