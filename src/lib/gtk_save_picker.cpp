// The save dialog on GTK: a native file chooser, answered asynchronously on the main loop.
#include <gtk/gtk.h>

#include <cctype>

#include "dialog_plugin.h"

namespace brivel::shell {

namespace {

// "stl" → "*.[sS][tT][lL]", so that the filter ignores letter case.
std::string caseFreePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

struct PendingDialog {
  GtkFileChooserNative* chooser;
  std::function<void(std::optional<std::string>)> done;
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = filename;
      g_free(filename);
    }
  }
  auto done = std::move(pending->done);
  g_object_unref(pending->chooser);
  delete pending;
  done(std::move(path));
}

class NativeSavePicker final : public SavePicker {
 public:
  explicit NativeSavePicker(std::string home) : home_(std::move(home)) {}

  void pickSavePath(const SaveDialogRequest& request, void* parentWindow,
                    std::function<void(std::optional<std::string>)> done) override {
    GtkWindow* parent = parentWindow ? GTK_WINDOW(parentWindow) : nullptr;
    const std::string title = request.title.value_or("Save");
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

    std::string folder = home_;
    std::string name;
    if (request.defaultPath && !request.defaultPath->empty()) {
      const std::string& given = *request.defaultPath;
      if (given.front() == '/' && g_file_test(given.c_str(), G_FILE_TEST_IS_DIR)) {
        folder = given;
      } else {
        gchar* base = g_path_get_basename(given.c_str());
        name = base;
        g_free(base);
        if (given.front() == '/') {
          gchar* dir = g_path_get_dirname(given.c_str());
          folder = dir;
          g_free(dir);
        }
      }
    }
    if (!folder.empty()) gtk_file_chooser_set_current_folder(files, folder.c_str());
    if (!name.empty()) gtk_file_chooser_set_current_name(files, name.c_str());
    for (const FileFilter& filter : request.filters) {
      GtkFileFilter* gtkFilter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        if (extension == "*") gtk_file_filter_add_pattern(gtkFilter, "*");
        else gtk_file_filter_add_pattern(gtkFilter, caseFreePattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(files, gtkFilter);  // takes the floating reference
    }
    auto* pending = new PendingDialog{chooser, std::move(done)};
    g_signal_connect(chooser, "response", G_CALLBACK(onResponse), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

 private:
  std::string home_;
};

}  // namespace

std::shared_ptr<SavePicker> makeNativeSavePicker(std::string homeFolder) {
  return std::make_shared<NativeSavePicker>(std::move(homeFolder));
}

}  // namespace brivel::shell
