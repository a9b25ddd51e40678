// The command bridge with the two plugins as the page reaches them, without a display: the save
// dialog is a stand-in picker and tasks run inline. Shared by the command and file-write tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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

// Holds whoever waits on it until it is opened, as a file system that stopped answering holds a
// write.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// What tasks of a pool report, and their continuations as the main thread would get them. Shared
// with the pool's threads, which may outlive a test that gives up on them.
class Mailbox {
 public:
  MainThreadPoster poster() {
    return [self = shared()](Continuation next) { self->post([next = std::move(next)] { next(); }); };
  }
  void post(std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  // Runs what arrives, on this thread, until `done` holds; false when nothing moved for a minute
  // (so that a fault fails the test instead of hanging it).
  bool runUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
      if (events_.empty() && !changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !events_.empty(); })) {
        return false;
      }
      auto event = std::move(events_.front());
      events_.pop_front();
      lock.unlock();
      event();
      lock.lock();
    }
    return true;
  }
  std::shared_ptr<Mailbox> shared() { return self_.lock(); }
  static std::shared_ptr<Mailbox> make() {
    auto mailbox = std::shared_ptr<Mailbox>(new Mailbox());
    mailbox->self_ = mailbox;
    return mailbox;
  }

 private:
  Mailbox() = default;
  std::weak_ptr<Mailbox> self_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> events_;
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
