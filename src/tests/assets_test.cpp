// The embedded web build and the serving rules of the app's scheme.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "application_context.h"
#include "lib/assets.h"
#include "tools/asset_packer.h"

namespace fs = std::filesystem;
using brivel::shell::AssetEntry;
using brivel::shell::EmbeddedAssetTable;

namespace {

// Copies the text's bytes without any terminator.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Reads the whole file in binary mode into a byte vector.
std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small table like the web build's, compressed the way the build compresses.
class FixtureTable {
 public:
  // Sorts the files by path, matching the sorted order the embedded table is checked for, then
  // compresses each. With corruptScript, each .js stream has its middle byte flipped and its last
  // byte dropped so that it can no longer decode.
  explicit FixtureTable(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files, bool corruptScript = false) {
    std::sort(files.begin(), files.end());
    for (auto& [path, bytes] : files) {
      paths_.push_back(path);
      sizes_.push_back(bytes.size());
      auto packed = brivel::tools::compressAsset(bytes, 5);
      if (corruptScript && path.ends_with(".js")) packed[packed.size() / 2] ^= 0xFF, packed.resize(packed.size() - 1);
      streams_.push_back(std::move(packed));
    }
    // Entries are made only after every path, stream and size is stored, from members that live as
    // long as the fixture.
    for (std::size_t i = 0; i < paths_.size(); ++i) entries_.push_back({paths_[i], streams_[i], sizes_[i]});
    table.entries = entries_;
  }
  EmbeddedAssetTable table;

 private:
  // Hold the data the entries are made from; table must not be used after the fixture is gone.
  std::vector<std::string> paths_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<std::size_t> sizes_;
  std::vector<AssetEntry> entries_;
};

// The page's script address matches the fixture's script entry key exactly.
const std::string kPage = "<!doctype html>\n<html><head><script type=\"module\" src=\"/assets/index-8KnPN2r0.js\"></script></head></html>\n";
const std::string kScript = "import './x.js';\nconsole.log('studio');\n";

// With withPage false, /index.html is left out so the tests can see what happens when the fallback
// page is missing.
FixtureTable studioFixture(bool withPage = true) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"/assets/index-8KnPN2r0.js", bytesOf(kScript)},
      {"/assets/index-D7Uw2Coe.css", bytesOf("body{margin:0}")},
      {"/assets/manifold-BE4c7gO-.wasm", bytesOf(std::string("\0asm\1\0\0\0", 8))},
      {"/assets/inter-latin-600-normal-CiBQ2DWP.woff", bytesOf("wOFF\0\1\0\0rest")},
      {"/assets/logo.svg", bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>")},
      {"/assets/notes.txt", bytesOf("plain words")},
      {"/assets/data.json", bytesOf("{\"a\":1}")},
      {"/docs/index.html", bytesOf("<!doctype html><title>docs</title>")},
      {"/about.html", bytesOf("<!doctype html><title>about</title>")},
  };
  if (withPage) files.push_back({"/index.html", bytesOf(kPage)});
  return FixtureTable(std::move(files));
}

}  // namespace

// Compares the set of embedded paths with every regular file under the dist folder, then checks
// each entry's recorded size, stream header and decoded bytes against that file on disk.
TEST(EmbeddedAssets, EveryFileOfTheWebBuildIsEmbeddedAndDecodesToItsBytes) {
  const EmbeddedAssetTable table = brivel::embeddedAssetTable();
  std::set<std::string> onDisk;
  for (const auto& entry : fs::recursive_directory_iterator(BRIVEL_DIST_DIR)) {
    // Paths become rooted keys with forward slashes, so the file assets/a.js under dist is
    // expected as /assets/a.js.
    if (entry.is_regular_file()) onDisk.insert("/" + fs::relative(entry.path(), BRIVEL_DIST_DIR).generic_string());
  }
  std::set<std::string> embedded;
  for (const AssetEntry& entry : table.entries) embedded.insert(std::string(entry.path));
  EXPECT_EQ(embedded, onDisk);
  ASSERT_TRUE(embedded.contains("/index.html"));
  for (const AssetEntry& entry : table.entries) {
    SCOPED_TRACE(std::string(entry.path));
    // The stream header declares a 22-bit window: WBITS 22 is encoded as 0b1011 in the first bits.
    ASSERT_FALSE(entry.compressed.empty());
    // Every key starts with /, so substr(1) makes it relative to the dist folder.
    EXPECT_EQ(entry.size, fs::file_size(fs::path(BRIVEL_DIST_DIR) / std::string(entry.path.substr(1))));
    EXPECT_EQ(entry.compressed[0] & 0x0F, 0x0B);
    const auto decoded = brivel::shell::lookupAsset(table, entry.path);
    ASSERT_TRUE(decoded.has_value());
    const auto onDiskBytes = readFile(fs::path(BRIVEL_DIST_DIR) / std::string(entry.path.substr(1)));
    EXPECT_EQ(decoded->size(), onDiskBytes.size());
    EXPECT_TRUE(*decoded == onDiskBytes) << "the decoded bytes differ from dist/";
  }
}

// Lookup relies on entries sorted by path. A digest is 53 characters: the 8 of 'sha256-, 44 base64
// characters for a 32-byte SHA-256 digest, and the closing quote. No page digests are expected.
TEST(EmbeddedAssets, EntriesAreSortedForLookupAndDigestsHaveTheirForm) {
  const EmbeddedAssetTable table = brivel::embeddedAssetTable();
  EXPECT_TRUE(std::is_sorted(table.entries.begin(), table.entries.end(),
                             [](const AssetEntry& a, const AssetEntry& b) { return a.path < b.path; }));
  ASSERT_FALSE(table.scriptDigests.empty());
  for (std::string_view digest : table.scriptDigests) {
    EXPECT_EQ(digest.size(), 53u) << digest;
    EXPECT_TRUE(digest.starts_with("'sha256-") && digest.ends_with("'")) << digest;
  }
  EXPECT_TRUE(table.pageDigests.empty());
}

// A corrupt stream, a near-miss path and a path without its leading slash all give no value, while
// the intact page in the same table still decodes.
TEST(LookupAsset, MissingPathsAndBrokenStreamsAreAbsent) {
  FixtureTable fixture({{"/index.html", bytesOf(kPage)}, {"/assets/a.js", bytesOf(kScript)}}, /*corruptScript=*/true);
  EXPECT_TRUE(brivel::shell::lookupAsset(fixture.table, "/index.html").has_value());
  EXPECT_FALSE(brivel::shell::lookupAsset(fixture.table, "/assets/a.js").has_value());
  EXPECT_FALSE(brivel::shell::lookupAsset(fixture.table, "/index.htm").has_value());
  EXPECT_FALSE(brivel::shell::lookupAsset(fixture.table, "index.html").has_value());
}

// A stream one byte short, one with an extra zero byte after its end, and an empty input all fail,
// so decoding demands that the stream end exactly at its last byte.
TEST(LookupAsset, RejectsTruncatedAndTrailingGarbage) {
  const auto stream = brivel::tools::compressAsset(bytesOf(std::string(20000, 'x') + kScript));
  auto truncated = stream;
  truncated.pop_back();
  auto trailing = stream;
  trailing.push_back(0);
  EXPECT_TRUE(brivel::shell::decodeBrotli(stream).has_value());
  EXPECT_FALSE(brivel::shell::decodeBrotli(truncated).has_value());
  EXPECT_FALSE(brivel::shell::decodeBrotli(trailing).has_value());
  EXPECT_FALSE(brivel::shell::decodeBrotli({}).has_value());
}

// The second argument is the expected decoded size; one byte more or one byte less both reject the
// stream.
TEST(LookupAsset, AStreamOfTheWrongSizeCountsAsCorrupt) {
  const auto bytes = bytesOf(kScript);
  const auto stream = brivel::tools::compressAsset(bytes);
  EXPECT_TRUE(brivel::shell::decodeBrotli(stream, bytes.size()).has_value());
  EXPECT_FALSE(brivel::shell::decodeBrotli(stream, bytes.size() + 1).has_value());
  EXPECT_FALSE(brivel::shell::decodeBrotli(stream, bytes.size() - 1).has_value());
}

// Bytes from a linear congruential step, keeping the high byte of each state, give 3 MiB plus 17
// bytes of poorly compressible data for the decoder.
TEST(LookupAsset, DecodesLargeStreamsAcrossManyChunks) {
  std::vector<std::uint8_t> big(3 * 1024 * 1024 + 17);
  std::uint32_t state = 12345;
  for (auto& b : big) b = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
  const auto decoded = brivel::shell::decodeBrotli(brivel::tools::compressAsset(big, 1));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, big);
}

// One request address with the table key it must be served from and the media type expected.
struct ServeCase {
  const char* name;
  const char* address;
  const char* servedKey;
  const char* mediaType;
};

class ServeAssetRequest : public testing::TestWithParam<ServeCase> {};

// Every case expects status 200 and a body equal to the decoded entry of the expected key.
TEST_P(ServeAssetRequest, AnswersFromTheTable) {
  const ServeCase& c = GetParam();
  FixtureTable fixture = studioFixture();
  const auto response = brivel::shell::serveAssetRequest(fixture.table, c.address);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.servedKey, c.servedKey);
  EXPECT_EQ(response.mediaType, c.mediaType);
  EXPECT_EQ(response.body, *brivel::shell::lookupAsset(fixture.table, c.servedKey));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServeAssetRequest,
    testing::Values(
        ServeCase{"BareOrigin", "brivel://localhost", "/index.html", "text/html"},
        ServeCase{"Root", "brivel://localhost/", "/index.html", "text/html"},
        ServeCase{"PageWithQueryAndFragment", "brivel://localhost/index.html?x=1#top", "/index.html", "text/html"},
        ServeCase{"UnknownRouteFallsBackToPage", "brivel://localhost/editor", "/index.html", "text/html"},
        ServeCase{"MissingScriptIsThePageAsHtml", "brivel://localhost/assets/missing.js", "/index.html", "text/html"},
        ServeCase{"PercentDecodedBeforeLookup", "brivel://localhost/assets/index%2D8KnPN2r0.js",
                  "/assets/index-8KnPN2r0.js", "text/javascript"},
        ServeCase{"FolderWithSlash", "brivel://localhost/assets/", "/index.html", "text/html"},
        ServeCase{"FolderWithoutSlash", "brivel://localhost/assets", "/index.html", "text/html"},
        ServeCase{"HtmlFallback", "brivel://localhost/about", "/about.html", "text/html"},
        ServeCase{"FolderIndexFallback", "brivel://localhost/docs/", "/docs/index.html", "text/html"},
        ServeCase{"DoubleSlashes", "brivel://localhost//assets//index-8KnPN2r0.js", "/assets/index-8KnPN2r0.js",
                  "text/javascript"},
        ServeCase{"ParentComponentsStayInTheTable", "brivel://localhost/../../etc/passwd", "/index.html",
                  "text/html"},
        ServeCase{"WasmBySignature", "brivel://localhost/assets/manifold-BE4c7gO-.wasm",
                  "/assets/manifold-BE4c7gO-.wasm", "application/wasm"},
        ServeCase{"WoffBySignature", "brivel://localhost/assets/inter-latin-600-normal-CiBQ2DWP.woff",
                  "/assets/inter-latin-600-normal-CiBQ2DWP.woff", "application/font-woff"},
        ServeCase{"Stylesheet", "brivel://localhost/assets/index-D7Uw2Coe.css", "/assets/index-D7Uw2Coe.css",
                  "text/css"},
        ServeCase{"SvgByExtension", "brivel://localhost/assets/logo.svg", "/assets/logo.svg", "image/svg+xml"},
        ServeCase{"TextByExtension", "brivel://localhost/assets/notes.txt", "/assets/notes.txt", "text/plain"},
        ServeCase{"Json", "brivel://localhost/assets/data.json", "/assets/data.json", "application/json"}),
    [](const testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

// Without /index.html a miss has nothing to fall back to, so it answers 500 with a plain-text body
// naming the path with its query and fragment removed. Hits still answer 200.
TEST(ServeAssetRequestMiss, WithoutThePageEveryMissIsAnInternalError) {
  FixtureTable fixture = studioFixture(/*withPage=*/false);
  const auto response = brivel::shell::serveAssetRequest(fixture.table, "brivel://localhost/editor?x#y");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.mediaType, "text/plain");
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "asset not found: /editor");
  EXPECT_EQ(brivel::shell::serveAssetRequest(fixture.table, "brivel://localhost/assets/notes.txt").status, 200);
}

// An entry whose stream fails to decode is treated as missing, and the page is served in its
// place.
TEST(ServeAssetRequestMiss, ABrokenStreamFallsThroughToThePage) {
  FixtureTable fixture({{"/index.html", bytesOf(kPage)}, {"/assets/a.js", bytesOf(kScript)}}, /*corruptScript=*/true);
  const auto response = brivel::shell::serveAssetRequest(fixture.table, "brivel://localhost/assets/a.js");
  EXPECT_EQ(response.servedKey, "/index.html");
  EXPECT_EQ(response.mediaType, "text/html");
}

// An invalid escape such as %zz stays literal, and a lone %FF, not valid UTF-8, becomes the
// replacement character EF BF BD. assetKeyOf maps an empty path to /index.html and removes .
// components.
TEST(RequestPath, PercentDecodingReplacesInvalidUtf8) {
  EXPECT_EQ(brivel::shell::requestPathOf("brivel://localhost/a%20b"), "/a b");
  EXPECT_EQ(brivel::shell::requestPathOf("brivel://localhost/%C3%A9"), "/\xC3\xA9");
  EXPECT_EQ(brivel::shell::requestPathOf("brivel://localhost/x%FFy"), "/x\xEF\xBF\xBDy");
  EXPECT_EQ(brivel::shell::requestPathOf("brivel://localhost/%zz"), "/%zz");
  EXPECT_EQ(brivel::shell::assetKeyOf(""), "/index.html");
  EXPECT_EQ(brivel::shell::assetKeyOf("/a/./b"), "/a/b");
}

// One file's bytes and path with the media type mediaTypeFor must give for them.
struct MediaCase {
  const char* name;
  std::string bytes;
  const char* path;
  const char* mediaType;
};

class MediaType : public testing::TestWithParam<MediaCase> {};

// A signature in the bytes decides first: wasm, woff, JPEG, PNG or HTML markup. Otherwise the
// extension does, and an unknown or missing extension gives text/html.
TEST_P(MediaType, SignatureFirstThenExtension) {
  const MediaCase& c = GetParam();
  const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
  EXPECT_EQ(brivel::shell::mediaTypeFor(bytes, c.path), c.mediaType);
}

// A .svg path is typed by extension even when its bytes look like HTML, and white space before
// <html still counts as HTML. An empty file falls back to its extension, and a wasm signature wins
// over a .js extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaType,
    testing::Values(
        MediaCase{"WasmWithoutExtensionEntry", std::string("\0asm\1\0\0\0", 8), "/a.wasm", "application/wasm"},
        MediaCase{"WasmSignatureBeatsExtension", std::string("\0asm\1\0\0\0", 8), "/a.js", "application/wasm"},
        MediaCase{"Woff", "wOFF0000", "/f.woff", "application/font-woff"},
        MediaCase{"Jpeg", "\xFF\xD8\xFF\xE0", "/p.jpg", "image/jpeg"},
        MediaCase{"Png", "\x89PNG\r\n\x1A\n....", "/p.png", "image/png"},
        MediaCase{"HtmlDoctype", "<!DOCTYPE html>", "/a.js", "text/html"},
        MediaCase{"HtmlAfterWhiteSpace", "\n  <html lang=en>", "/x", "text/html"},
        MediaCase{"SvgPathSkipsSignatures", "<!doctype html>", "/a.svg", "image/svg+xml"},
        MediaCase{"ScriptByExtension", "export default 1;", "/a.js", "text/javascript"},
        MediaCase{"ModuleScript", "export default 1;", "/a.mjs", "text/javascript"},
        MediaCase{"Css", "a{}", "/a.css", "text/css"},
        MediaCase{"Less", "a{}", "/a.less", "text/css"},
        MediaCase{"Csv", "a,b", "/a.csv", "text/csv"},
        MediaCase{"Ico", "....", "/favicon.ico", "image/vnd.microsoft.icon"},
        MediaCase{"JsonLd", "{}", "/a.jsonld", "application/ld+json"},
        MediaCase{"Mp4", "....", "/a.mp4", "video/mp4"},
        MediaCase{"Bin", "....", "/a.bin", "application/octet-stream"},
        MediaCase{"Rtf", "{\\rtf", "/a.rtf", "application/rtf"},
        MediaCase{"UnknownExtensionIsHtml", "....", "/a.xyz", "text/html"},
        MediaCase{"NoExtensionIsHtml", "....", "/editor", "text/html"},
        MediaCase{"EmptyFile", "", "/a.js", "text/javascript"}),
    [](const testing::TestParamInfo<MediaCase>& info) { return std::string(info.param.name); });
