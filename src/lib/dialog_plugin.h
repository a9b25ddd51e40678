// The dialog plugin ("dialog"): the native save dialog behind "plugin:dialog|save", and the page
// script that replaces window.alert and window.confirm.
//
//   "plugin:dialog|save"  payload {options: {defaultPath?, title?, filters?: [{name, extensions}]}};
//                         answers the chosen path as text (a byte that is not UTF-8 as U+FFFD), or
//                         null when the user cancels. The chosen file joins the list of picked
//                         files, with where its path leads then, before the answer is sent.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin.h"

namespace brivel::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct SaveDialogRequest {
  std::optional<std::string> title;
  std::optional<std::string> defaultPath;  // a file name, or a path whose folder opens first
  std::vector<FileFilter> filters;
};

// Shows a save dialog; `done` gets the absolute path chosen, or absent on cancel. Called and
// answered on the main thread.
class SavePicker {
 public:
  virtual ~SavePicker() = default;
  virtual void pickSavePath(const SaveDialogRequest& request, void* parentWindow,
                            std::function<void(std::optional<std::string>)> done) = 0;
};

// GTK's native file chooser (a desktop portal where there is one).
std::shared_ptr<SavePicker> makeNativeSavePicker(std::string homeFolder);

std::unique_ptr<Plugin> makeDialogPlugin(std::shared_ptr<SavePicker> picker);

}  // namespace brivel::shell
