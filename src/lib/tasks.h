// The asynchronous task pool on which host commands run, with their answers posted back to the
// main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivel::shell {

// Work for the pool returns the continuation that must run on the main thread.
using Continuation = std::function<void()>;
using Work = std::function<Continuation()>;
using MainThreadPoster = std::function<void(Continuation)>;

// Where a task touches the disk, decided without touching it: `key` names the place (the folder
// a file command writes in; "" for work that touches no disk), `what` says in a line what the
// task does, for the report of tasks left unfinished at exit, and `bytes` is what the task holds
// while it waits (a file's new contents).
struct TaskPlace {
  std::string key;
  std::string what;
  std::size_t bytes = 0;
};

// Why a task was not taken, as the error part of a failure text ("... with error: <why>").
using TaskRefusal = std::optional<std::string>;

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Takes the work, or refuses it at once with the reason (the work is then dropped unrun, and
  // what it holds is released before this returns).
  virtual TaskRefusal run(Work work, TaskPlace place = {}) = 0;
};

// Runs work and continuation at once on the calling thread (tests).
class InlineTaskRunner final : public TaskRunner {
 public:
  TaskRefusal run(Work work, TaskPlace = {}) override {
    if (Continuation next = work()) next();
    return std::nullopt;
  }
};

// Tasks of one place run one after another in the order given; tasks of different places run side
// by side, each place on a thread of its own. A place whose file system stops answering so holds
// its own thread and its own later tasks, never another place, however many places are held.
//
// Nothing grows without bound: behind the running task of a place wait at most kMaxWaitingTasks
// tasks, holding at most kMaxWaitingBytes between them (the first task to wait is taken whatever
// it holds), and at most kMaxThreads places run at once. Past either limit a task is refused at
// once. Threads left idle beyond a few end.
class ThreadPool final : public TaskRunner {
 public:
  static constexpr unsigned kMaxThreads = 256;
  static constexpr std::size_t kMaxWaitingTasks = 64;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{64} << 20;

  explicit ThreadPool(MainThreadPoster poster, unsigned maxThreads = kMaxThreads);
  // Waits for the tasks as drain() does.
  ~ThreadPool() override;

  TaskRefusal run(Work work, TaskPlace place = {}) override;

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
