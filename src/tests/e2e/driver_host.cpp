// The studio host with a test driver, for end-to-end tests and the benchmark. It is the same
// start-up and shell as the shipped program; after the page has loaded it runs the file named by
// BRIVEL_E2E_SCRIPT as the body of an async function in the page and prints the JSON result:
//
//   E2E-LOADED <ms>      the page finished loading, ms after BRIVEL_E2E_T0 (ns since the epoch)
//   E2E-RESULT <json>    the function's result
//   E2E-ERROR <text>     it threw
//
// With BRIVEL_E2E_CLOSE=1 the window is then closed as by its close button. The function gets one
// argument, `e2eDeadline`: BRIVEL_E2E_DEADLINE (ms since the epoch, as Date.now() counts), the
// moment by which its waits give up, or Infinity without it.
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    };
    brivel::runApplicationWith(hooks);
  });
}
