/*
 * Wraps the program entry with process-wide setup: line-buffered stdout, unbuffered stderr, the
 * main thread's id recorded and a terminate handler installed. That handler reports the active
 * exception's message and exits with the fatal status. runProcess turns an exception escaping the
 * entry into the fatal status, reporting it unless it was already reported.
 */
#include "process_entry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "fatal.h"
#include "run_application.h"

namespace brivel {

namespace {

std::thread::id mainThread;

// Uses _Exit after the report, so no destructors or exit handlers run on the way out.
[[noreturn]] void onTerminate() {
  const std::exception_ptr current = std::current_exception();
  std::string what = "terminate called";
  if (current) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      what = error.what();
    } catch (...) {
    }
  }
  reportFatal(what, "the main thread");
  std::_Exit(kFatalExitStatus);
}

}  // namespace

void recordMainThread() { mainThread = std::this_thread::get_id(); }
bool onMainThread() { return std::this_thread::get_id() == mainThread; }

int runProcess(const std::function<void()>& entry) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  recordMainThread();
  std::set_terminate(onTerminate);
  try {
    entry();
  } catch (const FatalErrorReported&) {
    return kFatalExitStatus;
  } catch (const std::exception& error) {
    reportFatal(error.what(), "the main thread");
    return kFatalExitStatus;
  }
  return 0;
}

int processEntry(int, char**) { return runProcess(programEntry); }

void programEntry() { runApplication(); }

}  // namespace brivel
