#include "tasks.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace brivel::shell {

namespace {

struct Task {
  Work work;
  std::string what;
  std::size_t bytes = 0;
};

struct PlaceQueue {
  std::deque<Task> tasks;  // in order, the running one not among them
  std::size_t bytes = 0;   // held by the tasks that wait
};

// Idle threads kept for the next tasks; more end.
constexpr unsigned kKeptIdleThreads = 4;

}  // namespace

// Shared with the threads, which are never joined: a thread held by a file system that does not
// answer may outlive the pool, and then finds the state still there.
struct ThreadPool::State {
  MainThreadPoster poster;
  unsigned maxThreads;
  std::mutex mutex;
  std::condition_variable wake;      // a place is ready, or the pool stops
  std::condition_variable finished;  // a task ended
  std::map<std::string, PlaceQueue> waiting;   // by place
  std::deque<std::string> ready;               // places with waiting tasks and none running
  std::map<std::string, std::string> running;  // place → what its running task does
  unsigned threads = 0;
  unsigned idle = 0;
  unsigned long endedTasks = 0;
  bool stopped = false;

  bool settled() const { return running.empty() && ready.empty(); }

  // Why a task for `key` holding `bytes` cannot be taken now, or nothing.
  TaskRefusal refusal(const std::string& key, std::size_t bytes) const {
    const bool runs = running.contains(key);
    const auto queue = waiting.find(key);
    if (runs || queue != waiting.end()) {
      // What waits behind the task that runs, or that runs next once a thread takes the place.
      std::size_t count = 0, held = 0;
      if (queue != waiting.end()) {
        count = queue->second.tasks.size();
        held = queue->second.bytes;
        if (!runs) {
          --count;
          held -= queue->second.tasks.front().bytes;
        }
      }
      // The first to wait is taken whatever it holds.
      if (count >= kMaxWaitingTasks || (count > 0 && bytes > 0 && held + bytes > kMaxWaitingBytes)) {
        return "too many earlier writes to this folder have not finished";
      }
      return std::nullopt;
    }
    // A new place needs a thread that no other ready place has claimed yet.
    if (idle <= ready.size() && threads >= maxThreads) return "too many folders are being written at once";
    return std::nullopt;
  }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (ready.empty() && idle >= kKeptIdleThreads) break;
      ++idle;
      wake.wait(lock, [this] { return stopped || !ready.empty(); });
      --idle;
      if (stopped) break;
      const std::string place = std::move(ready.front());
      ready.pop_front();
      auto queue = waiting.find(place);
      Task task = std::move(queue->second.tasks.front());
      queue->second.tasks.pop_front();
      queue->second.bytes -= task.bytes;
      if (queue->second.tasks.empty()) waiting.erase(queue);
      running.emplace(place, std::move(task.what));
      lock.unlock();
      if (Continuation next = task.work()) poster(std::move(next));
      task.work = nullptr;  // what it holds goes before the next task of the place may start
      lock.lock();
      running.erase(place);
      ++endedTasks;
      if (waiting.contains(place)) ready.push_back(place);  // behind the places that waited meanwhile
      wake.notify_one();
      finished.notify_all();
    }
    --threads;
  }
};

ThreadPool::ThreadPool(MainThreadPoster poster, unsigned maxThreads) : state_(std::make_shared<State>()) {
  state_->poster = std::move(poster);
  state_->maxThreads = maxThreads == 0 ? 1 : maxThreads;
}

ThreadPool::~ThreadPool() { drain(); }

TaskRefusal ThreadPool::run(Work work, TaskPlace place) {
  {
    std::unique_lock lock(state_->mutex);
    State& state = *state_;
    if (!state.stopped) {
      if (auto refused = state.refusal(place.key, place.bytes)) {
        lock.unlock();
        work = nullptr;
        return refused;
      }
      const bool newPlace = !state.running.contains(place.key) && !state.waiting.contains(place.key);
      PlaceQueue& queue = state.waiting[place.key];
      queue.tasks.push_back(Task{std::move(work), std::move(place.what), place.bytes});
      queue.bytes += place.bytes;
      if (newPlace) {
        state.ready.push_back(place.key);
        if (state.idle < state.ready.size()) {
          try {
            std::thread([shared = state_] { shared->loop(); }).detach();
            ++state.threads;
          } catch (const std::system_error& error) {
            state.ready.pop_back();
            Task dropped = std::move(queue.tasks.back());
            state.waiting.erase(place.key);
            lock.unlock();
            return std::string("no thread could be started for it: ") + error.what();
          }
        }
        state.wake.notify_one();
      }
      return std::nullopt;
    }
  }
  work();  // after drain the answer can no longer reach anyone; the work itself still completes
  return std::nullopt;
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
      for (const Task& task : queue.tasks) unfinished.push_back(task.what);
    }
  }
  state.stopped = true;
  state.wake.notify_all();
  state.finished.notify_all();
  return unfinished;
}

}  // namespace brivel::shell
