// The asynchronous task pool on which host commands run, with their answers posted back to the
// main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brivel::shell {

// Work for the pool returns the continuation that must run on the main thread.
using Continuation = std::function<void()>;
using Work = std::function<Continuation()>;
using MainThreadPoster = std::function<void(Continuation)>;

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void run(Work work) = 0;
};

// Runs work and continuation at once on the calling thread (tests).
class InlineTaskRunner final : public TaskRunner {
 public:
  void run(Work work) override {
    if (Continuation next = work()) next();
  }
};

class ThreadPool final : public TaskRunner {
 public:
  ThreadPool(unsigned threads, MainThreadPoster poster);
  ~ThreadPool() override;

  void run(Work work) override;

  // Waits until every queued and running task has finished, then stops the threads. Work queued
  // afterwards runs inline. Used at exit so that no write is cut short.
  void drain();

 private:
  void loop();

  MainThreadPoster poster_;
  unsigned threadCount_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  bool stopped_ = false;
};

}  // namespace brivel::shell
