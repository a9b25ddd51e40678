// The command bridge with the two plugins as the page reaches them, without a display: the save
// dialog is a stand-in picker and tasks run inline. Shared by the command and file-write tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application_context.h"
#include "lib/builder.h"
#include "lib/dialog_plugin.h"
#include "lib/fs_plugin.h"
#include "lib/runtime.h"

namespace brivel::shell::testing_support {

namespace fs = std::filesystem;
using nlohmann::json;

class StandInPicker final : public SavePicker {
 public:
  void pickSavePath(const SaveDialogRequest& request, void*, std::function<void(std::optional<std::string>)> done) override {
    requests.push_back(request);
    if (deferred) {
      pending = std::move(done);
      return;
    }
    done(answer);
  }
  std::optional<std::string> answer;
  bool deferred = false;
  std::function<void(std::optional<std::string>)> pending;
  std::vector<SaveDialogRequest> requests;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

inline std::string encodeComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::strchr("-_.!~*'()", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class Commands : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brivel-commands-XXXXXX";
    root = fs::canonical(::mkdtemp(pattern)).string();
    home = root + "/home";
    outside = root + "/outside";
    fs::create_directories(home + "/projects");
    fs::create_directories(outside);
    picker = std::make_shared<StandInPicker>();
    runtime = std::make_unique<Runtime>(brivel::buildApplicationContext(brivel::embeddedAssetTable()),
                                        std::make_shared<InlineTaskRunner>(), home);
    plugins.add(makeFsPlugin());
    plugins.add(makeDialogPlugin(picker));
    runtime->setupPlugins(plugins);
  }
  void TearDown() override { fs::remove_all(root); }

  CommandReply call(const std::string& key, json payload = nullptr, std::optional<std::vector<std::uint8_t>> body = {},
                    std::map<std::string, std::string> headers = {}, CallerInfo caller = {"main", true}) {
    std::optional<CommandReply> reply;
    runtime->bridge().invoke(caller, CommandCall{key, std::move(payload), std::move(body), std::move(headers)},
                             [&](CommandReply answer) {
                               EXPECT_FALSE(reply.has_value()) << "answered twice";
                               reply = std::move(answer);
                             });
    if (!reply) return CommandReply::failure("<no answer>");
    return *reply;
  }

  CommandReply writeFile(const std::string& path, std::string_view bytes, std::string options = "{}",
                         CallerInfo caller = {"main", true}) {
    return call("plugin:fs|write_file", nullptr, bytesOf(bytes), {{"path", encodeComponent(path)}, {"options", options}},
                caller);
  }

  CommandReply save(json options = {{"defaultPath", "brivel-stand.3mf"},
                                    {"filters", json::array({{{"name", "3MF model"}, {"extensions", {"3mf"}}}})}}) {
    return call("plugin:dialog|save", json{{"options", std::move(options)}});
  }

  std::string root, home, outside;
  std::shared_ptr<StandInPicker> picker;
  std::unique_ptr<Runtime> runtime;
  PluginList plugins;
};

}  // namespace brivel::shell::testing_support
