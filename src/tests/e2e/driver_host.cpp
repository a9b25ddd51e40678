// The studio host with a test driver, for end-to-end tests and the benchmark. It is the same
// start-up and shell as the shipped program; after the page has loaded it runs the file named by
// BRIVEL_E2E_SCRIPT as the body of an async function in the page and prints the JSON result:
//
//   E2E-LOADED <ms>      the page finished loading, ms after BRIVEL_E2E_T0 (ns since the epoch)
//   E2E-RESULT <json>    the function's result
//   E2E-ERROR <text>     it threw
//   E2E-SAVE-NAME <text> the text of a save dialog's name box: when the dialog shows and each
//                        time the text changes, so that a test sees what its keys typed there
//
// With BRIVEL_E2E_CLOSE=1 the window is then closed as by its close button. The function gets one
// argument, `e2eDeadline`: BRIVEL_E2E_DEADLINE (ms since the epoch, as Date.now() counts), the
// moment by which its waits give up, or Infinity without it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "process_entry.h"
#include "run_application.h"

namespace {

brivel::shell::Application* application = nullptr;
bool scriptStarted = false;

double millisecondsSinceStart() {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const char* start = std::getenv("BRIVEL_E2E_T0");
  return start ? static_cast<double>(now - std::atoll(start)) / 1e6 : -1;
}

void onScriptDone(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    std::printf("E2E-ERROR %s\n", error ? error->message : "unknown");
    if (error) g_error_free(error);
  } else {
    gchar* json = jsc_value_is_undefined(value) ? g_strdup("null") : jsc_value_to_json(value, 0);
    std::printf("E2E-RESULT %s\n", json ? json : "null");
    g_free(json);
    g_object_unref(value);
  }
  std::fflush(stdout);
  const char* close = std::getenv("BRIVEL_E2E_CLOSE");
  if (close && std::string(close) == "1") application->closeWindow("main");
}

void reportSaveName(GtkEditable* entry, gpointer) {
  std::printf("E2E-SAVE-NAME %s\n", gtk_entry_get_text(GTK_ENTRY(entry)));
  std::fflush(stdout);
}

// The name box of a save dialog is the file chooser's own entry; it is watched from when it shows.
gboolean onWidgetMapped(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  if (std::strcmp(G_OBJECT_TYPE_NAME(widget), "GtkFileChooserEntry") != 0) return TRUE;
  if (!GTK_IS_FILE_CHOOSER_DIALOG(gtk_widget_get_toplevel(widget)) || g_object_get_data(G_OBJECT(widget), "e2e-watched")) {
    return TRUE;
  }
  g_object_set_data(G_OBJECT(widget), "e2e-watched", widget);
  g_signal_connect(widget, "changed", G_CALLBACK(reportSaveName), nullptr);
  reportSaveName(GTK_EDITABLE(widget), nullptr);
  return TRUE;
}

void onPageLoaded(const std::string&, WebKitWebView* view) {
  std::printf("E2E-LOADED %.1f\n", millisecondsSinceStart());
  std::fflush(stdout);
  const char* scriptPath = std::getenv("BRIVEL_E2E_SCRIPT");
  if (!scriptPath || scriptStarted) return;
  scriptStarted = true;
  std::ifstream in(scriptPath);
  std::stringstream body;
  body << in.rdbuf();
  const std::string text = body.str();
  const char* deadline = std::getenv("BRIVEL_E2E_DEADLINE");
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "e2eDeadline", "d", deadline ? std::atof(deadline) : INFINITY);
  webkit_web_view_call_async_javascript_function(view, text.c_str(), static_cast<gssize>(text.size()),
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                 onScriptDone, nullptr);
}

}  // namespace

int main() {
  return brivel::runProcess([] {
    brivel::StartupHooks hooks;
    hooks.beforeRun = [](brivel::shell::Application& app) {
      application = &app;
      app.onPageLoaded(onPageLoaded);
      g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
      g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onWidgetMapped, nullptr, nullptr);
    };
    brivel::runApplicationWith(hooks);
  });
}
