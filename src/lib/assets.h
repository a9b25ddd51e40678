// Web files compiled into the executable, and how a request of the web view is answered from them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::shell {

// One file of the web build: its request path ("/index.html", "/assets/x.js"), one complete
// Brotli stream of its bytes, and the file's size, so that decoding writes into a buffer of the
// right size at once.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> compressed;
  std::size_t size = 0;
};

// The read-only table of embedded web files. `entries` is sorted by path.
struct EmbeddedAssetTable {
  std::span<const AssetEntry> entries;
  // Content-security digests ('sha256-…') of the shell's own page scripts. No policy is configured,
  // so nothing reads them at run time.
  std::vector<std::string_view> scriptDigests;
  std::map<std::string, std::vector<std::string>> pageDigests;
};

// Decodes one Brotli stream; absent when the stream is corrupt, truncated or followed by garbage,
// or when `expectedSize` is given and the bytes come out a different size.
std::optional<std::vector<std::uint8_t>> decodeBrotli(std::span<const std::uint8_t> compressed,
                                                      std::optional<std::size_t> expectedSize = std::nullopt);

// Exact-path lookup, decoded anew at every call. Absent when the path is missing or fails to decode.
std::optional<std::vector<std::uint8_t>> lookupAsset(const EmbeddedAssetTable& table, std::string_view path);

// Media type of a served file: a file signature in the leading bytes decides first (except for
// ".svg" paths), then the extension of the requested path.
std::string mediaTypeFor(std::span<const std::uint8_t> bytes, std::string_view path);

// The request path of an address of the app's scheme: query and fragment cut, scheme and host
// removed, one trailing "/" removed, percent-decoded (invalid UTF-8 replaced by U+FFFD).
std::string requestPathOf(std::string_view address);

// The table key of a request path: "/index.html" for the empty path, otherwise "/" followed by the
// path's components joined by "/".
std::string assetKeyOf(std::string_view requestPath);

struct AssetResponse {
  int status = 200;
  std::string mediaType;
  std::vector<std::uint8_t> body;
  std::string servedKey;  // the table key that answered; empty on a miss
};

// Answers one request address from the table, with the fallbacks key + ".html", key + "/index.html"
// and "/index.html"; a 500 "asset not found: <path>" when even the page is missing.
AssetResponse serveAssetRequest(const EmbeddedAssetTable& table, std::string_view address);

}  // namespace brivel::shell
