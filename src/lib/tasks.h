// The asynchronous task pool on which host commands run, with their answers posted back to the
// main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brivel::shell {

// Work for the pool returns the continuation that must run on the main thread.
using Continuation = std::function<void()>;
using Work = std::function<Continuation()>;
using MainThreadPoster = std::function<void(Continuation)>;

// Where a task touches the disk, decided without touching it: `key` names the place (the folder
// a file command writes in; "" for work that touches no disk), and `what` says in a line what the
// task does, for the report of tasks left unfinished at exit.
struct TaskPlace {
  std::string key;
  std::string what;
};

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void run(Work work, TaskPlace place = {}) = 0;
};

// Runs work and continuation at once on the calling thread (tests).
class InlineTaskRunner final : public TaskRunner {
 public:
  void run(Work work, TaskPlace = {}) override {
    if (Continuation next = work()) next();
  }
};

// Tasks of one place run one after another in the order given; tasks of different places run side
// by side, each place on a thread of its own, up to `maxThreads` places at once. A place whose
// file system stops answering so holds one thread and its own later tasks, never the others.
class ThreadPool final : public TaskRunner {
 public:
  static constexpr unsigned kMaxThreads = 16;

  explicit ThreadPool(MainThreadPoster poster, unsigned maxThreads = kMaxThreads);
  // Waits for the tasks as drain() does.
  ~ThreadPool() override;

  void run(Work work, TaskPlace place = {}) override;

  // Waits until every queued and running task has finished, or until no task has finished for
  // `limit` (only tasks held by a place that stopped answering are left then), and stops: no task
  // starts afterwards, and work given later runs inline. Answers what was left unfinished (the
  // running tasks, which are abandoned, then those that never started), empty when all finished.
  std::vector<std::string> drain(std::chrono::milliseconds limit = std::chrono::milliseconds::max());

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace brivel::shell
