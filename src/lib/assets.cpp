/*
 * Answers the web view's requests from the embedded file table. An address is cut down to a
 * request path by requestPathOf, turned into a table key by assetKeyOf and tried with fallbacks by
 * serveAssetRequest. lookupAsset finds the entry and Brotli-decodes it anew each time, with no
 * caching. The media type comes from leading-byte signatures first and the key's extension second.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace brivel::shell {

namespace {

// Size of both staging buffers in decodeBrotli: input is copied in, and output copied out, this
// many bytes at a time.
constexpr std::size_t kChunk = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lower-cased, so the suffix must be given in lower case, as ".svg" is.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (lower(text[text.size() - suffix.size() + i]) != suffix[i]) return false;
  }
  return true;
}

// The HTML signatures of the web's content-sniffing rules: a document type or one of a few tags,
// after optional white space, followed by a space or ">".
bool looksLikeHtml(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  if (startsWith(bytes, "\xEF\xBB\xBF")) i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' ||
                              bytes[i] == '\f')) {
    ++i;
  }
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--"};
  for (std::string_view tag : kTags) {
    // The tag needs one more byte for the character after it. Since i never passes the size, the
    // subtraction cannot wrap.
    if (bytes.size() - i < tag.size() + 1) continue;
    bool same = true;
    for (std::size_t k = 0; k < tag.size() && same; ++k) same = lower(static_cast<char>(bytes[i + k])) == tag[k];
    if (!same) continue;
    // Input bytes are lower-cased to match the lower-case tags, so "<HTML>" matches. "<a" matches
    // "<a href" but not "<abbr".
    const char next = static_cast<char>(bytes[i + tag.size()]);
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

// An empty result means no signature matched. The WebP test checks the length itself because it
// compares bytes at offset 8.
std::string_view sniff(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, std::string_view("\0asm", 4))) return "application/wasm";
  if (startsWith(bytes, "wOFF")) return "application/font-woff";
  if (startsWith(bytes, "wOF2")) return "font/woff2";
  if (startsWith(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && startsWith(bytes, "RIFF") && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return "image/webp";
  }
  if (startsWith(bytes, "%PDF-")) return "application/pdf";
  if (startsWith(bytes, std::string_view("\0\0\1\0", 4))) return "image/vnd.microsoft.icon";
  if (looksLikeHtml(bytes)) return "text/html";
  return {};
}

// A path with no dot, or with an unknown extension, gets text/html. The extension is lower-cased
// first, so "APP.JS" gives text/javascript.
std::string_view byExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), lower);
  if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
  if (ext == "csv") return "text/csv";
  if (ext == "html") return "text/html";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "json") return "application/json";
  if (ext == "jsonld") return "application/ld+json";
  if (ext == "mp4") return "video/mp4";
  if (ext == "bin") return "application/octet-stream";
  if (ext == "rtf") return "application/rtf";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return "text/plain";
  return "text/html";
}

// Returns -1 for any non-hex character, which makes requestPathOf keep the '%' as written.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string sanitizeUtf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    std::uint32_t min = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte fixes the length and the smallest code point that length may carry, which
    // rejects overlong forms. Any other lead byte, a stray continuation byte included, leaves len
    // at 0 and fails.
    if ((c & 0xE0) == 0xC0) { len = 2; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; min = 0x10000; }
    bool ok = len != 0 && i + len <= n;
    // Keeps the lead byte's payload bits: mask 0x1F for len 2, 0x0F for 3, 0x07 for 4.
    std::uint32_t cp = len ? (c & (0xFF >> (len + 1))) : 0;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // For example, C0 80 decodes to 0, which is below the minimum 0x80, so it becomes one U+FFFD.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // At most len - 1 continuation bytes are skipped. A stray continuation byte has len 0, so
      // each one yields its own U+FFFD.
      ++i;
      // Skip the continuation bytes of a broken sequence so that it yields one replacement.
      while (i < n && (s[i] & 0xC0) == 0x80 && len > 1) { ++i; --len; }
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBrotli(std::span<const std::uint8_t> compressed,
                                                      std::optional<std::size_t> expectedSize) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  // Growing a large buffer step by step costs several times the decoding itself.
  out.reserve(expectedSize.value_or(compressed.size()));
  std::array<std::uint8_t, kChunk> inBuffer{};
  std::array<std::uint8_t, kChunk> outBuffer{};
  std::size_t consumed = 0;
  std::size_t availableIn = 0;
  const std::uint8_t* nextIn = inBuffer.data();
  for (;;) {
    // Refills only after the decoder has taken every byte of the previous chunk, so no input is
    // dropped between chunks.
    if (availableIn == 0 && consumed < compressed.size()) {
      const std::size_t take = std::min(kChunk, compressed.size() - consumed);
      std::memcpy(inBuffer.data(), compressed.data() + consumed, take);
      consumed += take;
      availableIn = take;
      nextIn = inBuffer.data();
    }
    std::size_t availableOut = outBuffer.size();
    std::uint8_t* nextOut = outBuffer.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    out.insert(out.end(), outBuffer.data(), nextOut);
    // Stops as soon as the output passes the declared size, rather than decoding an oversized
    // stream to its end.
    if (expectedSize && out.size() > *expectedSize) return std::nullopt;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Input left in the chunk, or chunks never copied in, means bytes follow the end of the
        // stream.
        if (availableIn != 0 || consumed != compressed.size()) return std::nullopt;  // trailing bytes
        if (expectedSize && out.size() != *expectedSize) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The decoder asks for input only once the chunk is used up. If nothing remains to copy,
        // the stream was cut short.
        if (consumed == compressed.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> lookupAsset(const EmbeddedAssetTable& table, std::string_view path) {
  // Binary search, so it relies on entries being sorted in std::string_view order. A lower_bound
  // hit must still match exactly.
  const auto it = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                                   [](const AssetEntry& entry, std::string_view p) { return entry.path < p; });
  if (it == table.entries.end() || it->path != path) return std::nullopt;
  // The entry's size serves as the expected size, so a stream that decodes to any other length
  // counts as missing.
  return decodeBrotli(it->compressed, it->size);
}

std::string mediaTypeFor(std::span<const std::uint8_t> bytes, std::string_view path) {
  if (!endsWithNoCase(path, ".svg")) {
    const std::string_view sniffed = sniff(bytes);
    if (!sniffed.empty() && sniffed != "text/plain") return std::string(sniffed);
  }
  return std::string(byExtension(path));
}

std::string requestPathOf(std::string_view address) {
  const auto cut = address.find_first_of("?#");
  if (cut != std::string_view::npos) address = address.substr(0, cut);
  const auto scheme = address.find("://");
  if (scheme != std::string_view::npos) {
    const auto slash = address.find('/', scheme + 3);
    address = slash == std::string_view::npos ? std::string_view{} : address.substr(slash);
  }
  // Only one trailing slash is removed: "/docs/" becomes "/docs", and "/" becomes empty.
  if (!address.empty() && address.back() == '/') address.remove_suffix(1);
  std::string decoded;
  decoded.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    // A '%' needs two more characters, both hex. Otherwise it is copied unchanged, so "%zz" stays
    // "%zz".
    if (address[i] == '%' && i + 2 < address.size()) {
      const int hi = hexValue(address[i + 1]);
      const int lo = hexValue(address[i + 2]);
      if (hi >= 0 && lo >= 0) {
        decoded.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    decoded.push_back(address[i]);
  }
  return sanitizeUtf8(decoded);
}

std::string assetKeyOf(std::string_view requestPath) {
  if (requestPath.empty()) return "/index.html";
  if (requestPath.front() == '/') requestPath.remove_prefix(1);
  std::string key;
  std::size_t start = 0;
  // The <= runs a last pass for the component after the final slash. Empty and "." components are
  // dropped, so "/a//./b" gives "/a/b", while ".." stays as a component.
  while (start <= requestPath.size()) {
    auto end = requestPath.find('/', start);
    if (end == std::string_view::npos) end = requestPath.size();
    const std::string_view part = requestPath.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

AssetResponse serveAssetRequest(const EmbeddedAssetTable& table, std::string_view address) {
  const std::string path = requestPathOf(address);
  const std::string key = assetKeyOf(path);
  // Example: key "/about" tries "/about", "/about.html", "/about/index.html", then "/index.html",
  // so unknown paths get the main page.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    if (auto bytes = lookupAsset(table, candidate)) {
      AssetResponse response;
      // The type is taken from the requested key, not from the candidate that answered.
      response.mediaType = mediaTypeFor(*bytes, key);
      response.body = std::move(*bytes);
      response.servedKey = candidate;
      return response;
    }
  }
  AssetResponse missing;
  // Set only here. Every hit keeps the default 200, and this miss leaves servedKey empty.
  missing.status = 500;
  missing.mediaType = "text/plain";
  const std::string text = "asset not found: " + path;
  missing.body.assign(text.begin(), text.end());
  return missing;
}

}  // namespace brivel::shell
