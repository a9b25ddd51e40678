#include "tasks.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace brivel::shell {

namespace {

struct Task {
  Work work;
  std::string what;
};

}  // namespace

// Shared with the threads, which are never joined: a thread held by a file system that does not
// answer may outlive the pool, and then finds the state still there.
struct ThreadPool::State {
  MainThreadPoster poster;
  unsigned maxThreads;
  std::mutex mutex;
  std::condition_variable wake;      // a place is ready, or the pool stops
  std::condition_variable finished;  // a task ended
  std::map<std::string, std::deque<Task>> waiting;  // by place, in order
  std::deque<std::string> ready;     // places with waiting tasks and none running
  std::map<std::string, std::string> running;  // place → what its running task does
  unsigned threads = 0;
  unsigned idle = 0;
  unsigned long endedTasks = 0;
  bool stopped = false;

  bool settled() const { return running.empty() && ready.empty(); }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      wake.wait(lock, [this] { return stopped || !ready.empty(); });
      --idle;
      if (stopped) return;
      const std::string place = std::move(ready.front());
      ready.pop_front();
      auto queue = waiting.find(place);
      Task task = std::move(queue->second.front());
      queue->second.pop_front();
      running.emplace(place, std::move(task.what));
      lock.unlock();
      if (Continuation next = task.work()) poster(std::move(next));
      task.work = nullptr;  // what it holds goes before the next task of the place may start
      lock.lock();
      running.erase(place);
      ++endedTasks;
      queue = waiting.find(place);
      if (queue->second.empty()) waiting.erase(queue);
      else ready.push_back(place);  // behind the places that waited meanwhile
      finished.notify_all();
    }
  }
};

ThreadPool::ThreadPool(MainThreadPoster poster, unsigned maxThreads) : state_(std::make_shared<State>()) {
  state_->poster = std::move(poster);
  state_->maxThreads = maxThreads == 0 ? 1 : maxThreads;
}

ThreadPool::~ThreadPool() { drain(); }

void ThreadPool::run(Work work, TaskPlace place) {
  {
    std::lock_guard lock(state_->mutex);
    State& state = *state_;
    if (!state.stopped) {
      auto& queue = state.waiting[place.key];
      queue.push_back(Task{std::move(work), std::move(place.what)});
      if (queue.size() == 1 && !state.running.contains(place.key)) {
        state.ready.push_back(place.key);
        if (state.idle < state.ready.size() && state.threads < state.maxThreads) {
          ++state.threads;
          std::thread([shared = state_] { shared->loop(); }).detach();
        }
        state.wake.notify_one();
      }
      return;
    }
  }
  work();  // after drain the answer can no longer reach anyone; the work itself still completes
}

std::vector<std::string> ThreadPool::drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  State& state = *state_;
  const auto settled = [&] { return state.stopped || state.settled(); };
  if (limit == std::chrono::milliseconds::max()) {
    state.finished.wait(lock, settled);
  } else {
    for (;;) {
      const unsigned long ended = state.endedTasks;
      const bool moved = state.finished.wait_for(lock, limit, [&] { return settled() || state.endedTasks != ended; });
      if (!moved || settled()) break;
    }
  }
  std::vector<std::string> unfinished;
  if (!state.stopped) {
    for (const auto& [place, what] : state.running) unfinished.push_back(what);
    for (const auto& [place, queue] : state.waiting) {
      for (const Task& task : queue) unfinished.push_back(task.what);
    }
  }
  state.stopped = true;
  state.wake.notify_all();
  state.finished.notify_all();
  return unfinished;
}

}  // namespace brivel::shell
