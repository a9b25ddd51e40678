// The application: the one window with its web view, the app's scheme, the command bridge's two
// transports and the event loop. GTK and WebKit stay inside app.cpp.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "plugin.h"
#include "runtime.h"

typedef struct _WebKitWebView WebKitWebView;

namespace brivel::shell {

class Application;

struct BuildOutcome {
  std::unique_ptr<Application> app;
  std::string error;
};

enum class RunEvent { Ready, Exit };

class Application {
 public:
  static BuildOutcome create(ApplicationContext context, PluginList plugins);
  ~Application();

  Runtime& runtime() { return *runtime_; }

  // Called on the main thread each time a window's page has finished loading.
  void onPageLoaded(std::function<void(const std::string& label, WebKitWebView* view)> observer) {
    pageLoaded_.push_back(std::move(observer));
  }

  // Asks a window to close as its close button would.
  void closeWindow(std::string_view label);

  // The end of the run gives up on file commands once none of them has finished for this long.
  static constexpr std::chrono::milliseconds kExitWait{10'000};

  // Records the calling thread as the main thread and runs the event loop until the last window is
  // gone; then lets running commands finish while they keep finishing (the writes given up on
  // after kExitWait are named on standard error), and ends the process with the loop's exit code.
  [[noreturn]] void run(const std::function<void(RunEvent)>& onEvent);

  struct Window;
  // A call from the page, from its arrival until it is handed to the bridge in its turn.
  struct Arrival {
    std::function<void()> dispatch;  // set once the call is complete (its body read)
  };

 private:
  Application() = default;

  std::unique_ptr<Runtime> runtime_;
  std::shared_ptr<class ThreadPool> pool_;
  PluginList plugins_;
  std::vector<std::function<void(const std::string&, WebKitWebView*)>> pageLoaded_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::deque<std::shared_ptr<Arrival>> arrivals_;  // in the order the calls arrived
  std::string callKey_;
  int openWindows_ = 0;
  int exitCode_ = 0;

  friend struct ApplicationAccess;
};

}  // namespace brivel::shell
