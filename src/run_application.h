// Start-up and run of the desktop host.
#pragma once

#include <functional>

#include "application_context.h"
#include "lib/app.h"

namespace brivel {

// Replaceable steps of the start-up, so that its failures can be tested; the defaults are the real ones.
struct StartupHooks {
  ThreadCreator createThread = ::pthread_create;
  ContextBuilder buildContext = applicationContextThread;
  std::function<void(shell::Application&)> beforeRun;
};

// The run function: plugins "fs" then "dialog", the asset table, the context built on its own
// thread, the application, then the event loop until the window closes. Never returns.
[[noreturn]] void runApplication();
[[noreturn]] void runApplicationWith(const StartupHooks& hooks);

}  // namespace brivel
