// Build-time generator of the sources that carry files into the executable:
//
//   embed assets <web build folder> <out.cpp> <page script>...   the compressed asset table
//   embed scripts <out.cpp> <name>=<file.js>...                   the shell's page scripts
//   embed icon <32x32.png> <out.cpp>                              the window icon as RGBA pixels
//
// An output whose text would not change is left untouched, so nothing downstream rebuilds.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "asset_packer.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeIfChanged(const fs::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == text) return;
    }
  }
  fs::create_directories(path.parent_path());
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
}

// A C++ string literal of arbitrary bytes, as three-digit octal escapes (never ambiguous).
void appendLiteral(std::ostringstream& out, std::span<const std::uint8_t> bytes) {
  static const char* digits = "01234567";
  std::string line;
  out << "\n    \"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned v = bytes[i];
    line += '\\';
    line += digits[(v >> 6) & 7];
    line += digits[(v >> 3) & 7];
    line += digits[v & 7];
    if (line.size() >= 4 * 40 && i + 1 < bytes.size()) {
      out << line << "\"\n    \"";
      line.clear();
    }
  }
  out << line << "\"";
}

std::string cppString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string scriptDigest(const std::vector<std::uint8_t>& script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, script.data(), static_cast<gssize>(script.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string text = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return text;
}

int embedAssets(const fs::path& folder, const fs::path& output, const std::vector<fs::path>& scripts) {
  if (!fs::is_directory(folder)) throw std::runtime_error("the web build folder " + folder.string() + " is missing");
  struct Item {
    std::string key;
    fs::path file;
    std::size_t size = 0;
    std::vector<std::uint8_t> compressed;
  };
  std::vector<Item> items;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), folder).generic_string();
    items.push_back({"/" + relative, entry.path(), 0, {}});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  {
    // Largest first over a few threads: the quality setting makes big bundles the slow part.
    std::vector<Item*> order;
    for (auto& item : items) order.push_back(&item);
    for (Item* item : order) item->size = fs::file_size(item->file);
    std::sort(order.begin(), order.end(), [](Item* a, Item* b) { return a->size > b->size; });
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::exception_ptr failure;
    std::mutex failureMutex;
    for (unsigned t = 0; t < count; ++t) {
      workers.emplace_back([&] {
        for (std::size_t i; (i = next++) < order.size();) {
          try {
            const auto bytes = readFile(order[i]->file);
            order[i]->compressed = brivel::tools::compressAsset(bytes);
          } catch (...) {
            std::lock_guard lock(failureMutex);
            failure = std::current_exception();
          }
        }
      });
    }
    for (auto& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
  }
  std::ostringstream out;
  out << "// Generated from the web build by src/tools/embed.cpp. Do not edit.\n"
      << "#include \"lib/assets.h\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out << "// " << items[i].key << ": " << items[i].size << " bytes, " << items[i].compressed.size()
        << " compressed\nconstexpr char kAsset" << i << "[] =";
    appendLiteral(out, items[i].compressed);
    out << ";\n\n";
  }
  out << "const brivel::shell::AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out << "    {" << cppString(items[i].key) << ", {reinterpret_cast<const std::uint8_t*>(kAsset" << i << "), "
        << items[i].compressed.size() << "}, " << items[i].size << "},\n";
  }
  if (items.empty()) out << "    {\"\", {}},\n";
  out << "};\n\n}  // namespace\n\nnamespace brivel {\n\n"
      << "shell::EmbeddedAssetTable embeddedAssetTable() {\n"
      << "  shell::EmbeddedAssetTable table;\n"
      << "  table.entries = std::span<const shell::AssetEntry>(kEntries, " << items.size() << ");\n";
  for (const fs::path& script : scripts) {
    out << "  table.scriptDigests.push_back(" << cppString(scriptDigest(readFile(script))) << ");\n";
  }
  out << "  return table;\n}\n\n}  // namespace brivel\n";
  writeIfChanged(output, out.str());
  return 0;
}

int embedScripts(const fs::path& output, const std::vector<std::string>& named) {
  std::ostringstream out;
  out << "// Generated from src/lib/page by src/tools/embed.cpp. Do not edit.\n"
      << "#include \"lib/runtime.h\"\n\nnamespace brivel::shell {\n\n";
  for (const std::string& spec : named) {
    const auto equals = spec.find('=');
    if (equals == std::string::npos) throw std::runtime_error("expected name=file, got " + spec);
    const auto bytes = readFile(spec.substr(equals + 1));
    out << "std::string_view " << spec.substr(0, equals) << "() {\n  static constexpr char kText[] =";
    appendLiteral(out, bytes);
    out << ";\n  return std::string_view(kText, " << bytes.size() << ");\n}\n\n";
  }
  out << "}  // namespace brivel::shell\n";
  writeIfChanged(output, out.str());
  return 0;
}

int embedIcon(const fs::path& png, const fs::path& output) {
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(png.c_str(), &error);
  if (!image) {
    const std::string message = error ? error->message : "unknown error";
    throw std::runtime_error("cannot read " + png.string() + ": " + message);
  }
  if (gdk_pixbuf_get_width(image) != 32 || gdk_pixbuf_get_height(image) != 32) {
    throw std::runtime_error(png.string() + " must be 32 x 32 pixels");
  }
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(image) ? GDK_PIXBUF(g_object_ref(image))
                                                    : gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 32; ++y) bytes.insert(bytes.end(), pixels + y * stride, pixels + y * stride + 32 * 4);
  g_object_unref(rgba);
  g_object_unref(image);
  std::ostringstream out;
  out << "// Generated from " << png.filename().string() << " by src/tools/embed.cpp. Do not edit.\n"
      << "#include \"lib/context.h\"\n\nnamespace {\nconstexpr char kPixels[] =";
  appendLiteral(out, bytes);
  out << ";\n}  // namespace\n\nnamespace brivel {\n\n"
      << "shell::WindowIcon windowIcon() {\n"
      << "  return {32, 32, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kPixels), 4096)};\n"
      << "}\n\n}  // namespace brivel\n";
  writeIfChanged(output, out.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "assets") {
      std::vector<fs::path> scripts(args.begin() + 3, args.end());
      return embedAssets(args[1], args[2], scripts);
    }
    if (args.size() >= 2 && args[0] == "scripts") {
      return embedScripts(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (args.size() == 3 && args[0] == "icon") return embedIcon(args[1], args[2]);
    std::cerr << "usage: embed assets <folder> <out.cpp> [script...] | scripts <out.cpp> name=file... | "
                 "icon <png> <out.cpp>\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "embed: " << error.what() << "\n";
    return 1;
  }
}
