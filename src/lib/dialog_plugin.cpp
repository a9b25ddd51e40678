/*
 * Registers the "plugin:dialog|save" command. Its handler turns the JSON payload into a
 * SaveDialogRequest, shows the save picker over the calling window, and answers the page with the
 * chosen path as display text, or null on cancel. A task on the runtime's pool first checks that
 * the display text does not name a different entry than the raw path. It then records the raw path
 * in the picked-files list before the reply goes out. Payload errors travel as PayloadError and
 * become a failure reply.
 */
#include "dialog_plugin.h"

#include "file_write.h"
#include "path_scope.h"
#include "runtime.h"

namespace brivel::shell {

namespace {

using nlohmann::json;

struct PayloadError {
  std::string text;
};

// A null payload, or options that are absent or null, gives a request with no title, path or
// filters. Any field present with the wrong type throws. Example:
// {"options":{"filters":[{"name":"Text","extensions":["txt"]}]}} gives one filter holding "txt".
SaveDialogRequest parseSaveRequest(const json& payload) {
  SaveDialogRequest request;
  if (payload.is_null()) return request;
  if (!payload.is_object()) throw PayloadError{"the payload must be an object"};
  if (!payload.contains("options") || payload["options"].is_null()) return request;
  const json& options = payload["options"];
  if (!options.is_object()) throw PayloadError{"`options` must be an object"};
  // Absent and null count alike as not given. Any other non-text value throws.
  const auto text = [&](const char* name) -> std::optional<std::string> {
    if (!options.contains(name) || options[name].is_null()) return std::nullopt;
    if (!options[name].is_string()) throw PayloadError{std::string("`") + name + "` must be text"};
    return options[name].get<std::string>();
  };
  request.title = text("title");
  request.defaultPath = text("defaultPath");
  if (options.contains("filters") && !options["filters"].is_null()) {
    const json& filters = options["filters"];
    if (!filters.is_array()) throw PayloadError{"`filters` must be a list"};
    for (const json& filter : filters) {
      if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
          !filter.contains("extensions") || !filter["extensions"].is_array()) {
        throw PayloadError{"every filter needs a `name` and a list of `extensions`"};
      }
      FileFilter parsed{filter["name"].get<std::string>(), {}};
      for (const json& extension : filter["extensions"]) {
        if (!extension.is_string()) throw PayloadError{"filter extensions must be text"};
        parsed.extensions.push_back(extension.get<std::string>());
      }
      request.filters.push_back(std::move(parsed));
    }
  }
  return request;
}

class DialogPlugin final : public Plugin {
 public:
  explicit DialogPlugin(std::shared_ptr<SavePicker> picker) : picker_(std::move(picker)) {}

  std::string_view name() const override { return "dialog"; }

  void setup(Runtime& runtime) override {
    runtime.addPageScript(std::string(dialogPageScript()));
    runtime.bridge().add("plugin:dialog|save", [this, &runtime](CommandInvocation call) {
      SaveDialogRequest request;
      try {
        // A bad payload is answered at once, and the picker is never shown.
        request = parseSaveRequest(call.call.payload);
      } catch (const PayloadError& error) {
        call.respond(CommandReply::failure("invalid payload for " + call.call.key + ": " + error.text));
        return;
      }
      // The dialog's parent is the native window matched by the grant's window pattern.
      void* parent = runtime.nativeWindow(call.grant->windowPattern);
      // respond is copied into the callback because it answers after the handler has returned.
      picker_->pickSavePath(request, parent, [&runtime, respond = call.respond](std::optional<std::string> path) {
        // An empty path counts as a cancel, so the page gets null.
        if (!path || path->empty()) {
          respond(CommandReply::success(nullptr));
          return;
        }
        // The page gets text; the picked path's own bytes stay here, in the entry found by it.
        std::string shown = displayPathOf(*path);
        TaskPlace place{folderPlaceOf(*path), "look up the picked file " + escapedForMessage(shown)};
        // What the path names is looked up on the pool, as a file system that stopped answering
        // would hold whoever looks.
        auto refused = runtime.tasks().run([&runtime, path = *path, shown, respond]() -> Continuation {
          // A text that names another entry as it is spelt would lead the page's write there.
          const auto normalized = normalizeAbsolutePath(path);
          // The check runs only when the display text differs from the raw bytes and the path
          // normalizes.
          if (normalized && shown != path && shownTextNamesAnotherEntry(displayPathOf(*normalized), *normalized)) {
            const std::string error = openFailureMessage(
                path, "its name is not UTF-8 and reads as " + shown + ", which names another entry");
            return [respond, error] { respond(CommandReply::failure(error)); };
          }
          runtime.pickedFiles().add(path, pickedFileTarget(path));  // in place before the page hears of it
          // The reply is sent by the returned continuation, not from the pool task.
          return [respond, shown] { respond(CommandReply::success(shown)); };
        }, std::move(place));
        // A result from run is a refusal reason, reported as an open failure for the picked path.
        if (refused) respond(CommandReply::failure(openFailureMessage(*path, *refused)));
      });
    });
  }

 private:
  // Reached by the bridge handler through this, so it lasts as long as the plugin.
  std::shared_ptr<SavePicker> picker_;
};

}  // namespace

std::unique_ptr<Plugin> makeDialogPlugin(std::shared_ptr<SavePicker> picker) {
  return std::make_unique<DialogPlugin>(std::move(picker));
}

}  // namespace brivel::shell
