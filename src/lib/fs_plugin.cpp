/*
 * Registers three fs commands: write_file replaces a whole file with the request body, open opens
 * a file for writing in place and answers a resource id, and write sends bytes through that id.
 * Each command checks its request on the calling thread. It then runs the file system work as a
 * pool task in the place its scope gives, and answers through the continuation the task returns.
 * Paths are checked by the FsScope chosen by the grant's scope id. Scope 0 is the fallback and
 * allows only files picked in the save dialog. OpenFile keeps the descriptor and its place, so
 * later writes run where the file was opened.
 */
#include "fs_plugin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "file_write.h"
#include "runtime.h"

namespace brivel::shell {

namespace {

using nlohmann::json;

// Value of one hex digit of either case, or -1 for any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds one write descriptor. write and close share the mutex, so a write never runs while the
// descriptor is being closed.
class OpenFile final : public Resource {
 public:
  OpenFile(int fd, std::string shownPath, std::string place)
      : fd_(fd), shownPath_(std::move(shownPath)), place_(std::move(place)) {}
  ~OpenFile() override { close(); }

  // Its writes and its closing run where it was opened.
  TaskPlace taskPlace(std::string_view doing) const override {
    // Example: doing "write to the open file" and path /tmp/a give the label "write to the open
    // file " followed by the escaped path.
    return {place_, std::string(doing) + " " + escapedForMessage(shownPath_)};
  }

  std::optional<std::string> write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // After close the descriptor is -1, so a late write reports EBADF instead of using a number
    // the system may have given out again.
    if (fd_ < 0) return writeFailureMessage(shownPath_, EBADF);
    if (const int error = writeAll(fd_, bytes)) return writeFailureMessage(shownPath_, error);
    return std::nullopt;
  }

  std::string writeRefusal(std::string_view why) const { return writeFailureMessage(shownPath_, why); }

  std::optional<std::string> close() override {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return std::nullopt;
    const int result = ::close(fd_);
    fd_ = -1;
    // The descriptor counts as closed whatever close returns. EINTR is not reported, and a second
    // close answers nothing.
    if (result != 0 && errno != EINTR) return writeFailureMessage(shownPath_, errno);
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  int fd_;
  std::string shownPath_;
  std::string place_;
};

class FsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }

  void setup(Runtime& runtime) override {
    runtime_ = &runtime;
    // Builds one FsScope per configured scope id, sharing the runtime's picked-files list. emplace
    // keeps the first entry, so a configured scope with id 0 stands instead of the fallback added
    // below.
    for (const auto& [id, patterns] : runtime.context().permissions.scopes) {
      scopes_.emplace(std::piecewise_construct, std::forward_as_tuple(id),
                      std::forward_as_tuple(patterns, runtime.homeFolder(), &runtime.pickedFiles()));
    }
    // A grant without a scope allows only the files picked in the save dialog.
    scopes_.emplace(std::piecewise_construct, std::forward_as_tuple(0),
                    std::forward_as_tuple(PathScopePatterns{}, std::string(), &runtime.pickedFiles()));
    auto& bridge = runtime.bridge();
    bridge.add("plugin:fs|write_file", [this](CommandInvocation call) { writeFile(std::move(call)); });
    bridge.add("plugin:fs|open", [this](CommandInvocation call) { open(std::move(call)); });
    bridge.add("plugin:fs|write", [this](CommandInvocation call) { write(std::move(call)); });
  }

 private:
  // An unknown scope id falls back to scope 0. at cannot throw once setup has run.
  const FsScope& scopeOf(const CommandInvocation& call) const {
    const auto it = scopes_.find(call.grant->scope);
    return it == scopes_.end() ? scopes_.at(0) : it->second;
  }

  void writeFile(CommandInvocation call) {
    const std::string key = call.call.key;
    // An empty body is accepted and writes an empty file.
    if (!call.call.body) {
      call.respond(CommandReply::failure(key + " takes the file's bytes as the request body"));
      return;
    }
    const std::string* encoded = call.call.header("path");
    if (!encoded) {
      call.respond(CommandReply::failure(key + " needs the header `path`"));
      return;
    }
    auto path = percentDecode(*encoded);
    if (!path) {
      call.respond(CommandReply::failure(key + ": the header `path` is not percent-encoded text"));
      return;
    }
    // Options are checked before any task is queued, so unsupported ones touch nothing.
    if (auto problem = checkWriteOptions(call.call.header("options"))) {
      call.respond(CommandReply::failure(key + ": " + *problem));
      return;
    }
    const FsScope& scope = scopeOf(call);
    // The body moves into a shared buffer owned by the task. Its size goes into the task's place.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(*call.call.body));
    TaskPlace place{scope.placeOf(*path), "write to " + escapedForMessage(*path), bytes->size()};
    // scope is captured by reference. Entries of a std::map keep their address, and the path check
    // runs inside the task rather than here.
    auto refused = runtime_->tasks().run([&scope, bytes, path = *path, respond = call.respond]() -> Continuation {
      auto checked = scope.checkWrite(path);
      std::optional<std::string> error;
      if (auto* target = std::get_if<WriteTarget>(&checked)) {
        error = writeWholeFile(*target, path, *bytes);
      } else {
        error = std::get<std::string>(checked);
      }
      // Frees the buffer once the write is done, not when the last copy of the shared pointer
      // goes.
      bytes->clear();
      bytes->shrink_to_fit();
      return [respond, error] { respond(error ? CommandReply::failure(*error) : CommandReply::success()); };
    }, std::move(place));
    // The pool refused the task, so it is reported as an open failure for the path as given.
    if (refused) call.respond(CommandReply::failure(openFailureMessage(*path, *refused)));
  }

  // The write options of whole-file writing; only the defaults (create, replace the whole file) are honoured.
  static std::optional<std::string> checkWriteOptions(const std::string* text) {
    // An absent or empty header, or JSON null, means the defaults. Example:
    // {"create":true,"append":false} passes, {"append":true} and {"create":false} fail, and null
    // values are skipped.
    if (!text || text->empty()) return std::nullopt;
    const json options = json::parse(*text, nullptr, false);
    if (options.is_discarded() || !(options.is_object() || options.is_null())) {
      return "the header `options` is not a JSON object";
    }
    if (options.is_null()) return std::nullopt;
    for (const auto& [name, value] : options.items()) {
      if (value.is_null()) continue;
      const bool isDefault = (name == "create" && value == true) || (name == "append" && value == false) ||
                             (name == "createNew" && value == false);
      if (!isDefault) return "unsupported write option `" + escapedForMessage(name) + "`";
    }
    return std::nullopt;
  }

  void open(CommandInvocation call) {
    const std::string key = call.call.key;
    const json& payload = call.call.payload;
    if (!payload.is_object() || !payload.contains("path") || !payload["path"].is_string()) {
      call.respond(CommandReply::failure("invalid payload for " + key + ": `path` must be text"));
      return;
    }
    // Options that are not an object are read as empty, which the check below then refuses.
    const json options = payload.contains("options") && payload["options"].is_object() ? payload["options"] : json::object();
    const auto flag = [&](const char* name) { return options.contains(name) && options[name] == true; };
    // Refused when read is true, or when neither write nor append is.
    if (flag("read") || !(flag("write") || flag("append"))) {
      call.respond(CommandReply::failure(key + " opens files for writing only"));
      return;
    }
    // Example: {write:true,truncate:true,create:true} gives O_WRONLY|O_TRUNC|O_CREAT. createNew
    // adds O_EXCL, so an existing file fails to open.
    int flags = O_WRONLY | O_CLOEXEC;
    if (flag("append")) flags |= O_APPEND;
    if (flag("truncate")) flags |= O_TRUNC;
    if (flag("create")) flags |= O_CREAT;
    if (flag("createNew")) flags |= O_CREAT | O_EXCL;
    mode_t mode = 0666;
    // Only an unsigned number is taken, and only its permission bits are kept: 0o4755 becomes
    // 0755. Anything else leaves 0666.
    if (options.contains("mode") && options["mode"].is_number_unsigned()) mode = options["mode"].get<unsigned>() & 0777;
    const FsScope& scope = scopeOf(call);
    const std::string path = payload["path"].get<std::string>();
    TaskPlace place{scope.placeOf(path), "open for writing " + escapedForMessage(path)};
    // placeKey is copied so OpenFile's later writes and its closing run in the same place.
    auto refused = runtime_->tasks().run([this, &scope, flags, mode, path, placeKey = place.key,
                                          respond = call.respond]() -> Continuation {
      auto checked = scope.checkWrite(path);
      if (auto* error = std::get_if<std::string>(&checked)) {
        return [respond, error = *error] { respond(CommandReply::failure(error)); };
      }
      auto opened = openTargetForWriting(std::get<WriteTarget>(checked), path, flags, mode);
      if (auto* error = std::get_if<std::string>(&opened)) {
        return [respond, error = *error] { respond(CommandReply::failure(error)); };
      }
      const int fd = std::get<int>(opened);
      // The file is registered inside the task, so the id exists before the page receives it.
      const std::uint32_t rid = runtime_->resources().add(std::make_shared<OpenFile>(fd, path, placeKey));
      return [respond, rid] { respond(CommandReply::success(rid)); };
    }, std::move(place));
    if (refused) call.respond(CommandReply::failure(openFailureMessage(path, *refused)));
  }

  void write(CommandInvocation call) {
    const std::string key = call.call.key;
    const std::string* ridText = call.call.header("rid");
    if (!call.call.body || !ridText) {
      call.respond(CommandReply::failure(key + " takes the bytes as the request body and the header `rid`"));
      return;
    }
    const auto rid = resourceIdFromText(*ridText);
    if (!rid) {
      call.respond(CommandReply::failure(key + ": the header `rid` is not a resource id"));
      return;
    }
    // An id naming any other kind of resource is answered as unknown.
    auto file = std::dynamic_pointer_cast<OpenFile>(runtime_->resources().get(*rid));
    if (!file) {
      call.respond(CommandReply::failure("unknown resource id " + std::to_string(*rid)));
      return;
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(*call.call.body));
    TaskPlace place = file->taskPlace("write to the open file");
    place.bytes = bytes->size();
    auto refused = runtime_->tasks().run([file, bytes, respond = call.respond]() -> Continuation {
      auto error = file->write(*bytes);
      // The whole body size is reported, since writeAll writes every byte or fails.
      const std::size_t count = bytes->size();
      return [respond, error, count] {
        respond(error ? CommandReply::failure(*error) : CommandReply::success(count));
      };
    }, std::move(place));
    // A refused write is reported as a write failure of the open file's path.
    if (refused) call.respond(CommandReply::failure(file->writeRefusal(*refused)));
  }

  Runtime* runtime_ = nullptr;
  std::map<int, FsScope> scopes_;
};

}  // namespace

// Each '%' must be followed by two hex digits. Example: "a%2Fb" gives "a/b", while "%2" or "%zz"
// gives nothing. Other characters, '+' among them, are kept unchanged.
std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexDigit(text[i + 1]);
    const int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::unique_ptr<Plugin> makeFsPlugin() { return std::make_unique<FsPlugin>(); }

}  // namespace brivel::shell
