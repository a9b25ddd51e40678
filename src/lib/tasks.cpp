#include "tasks.h"

namespace brivel::shell {

ThreadPool::ThreadPool(unsigned threads, MainThreadPoster poster)
    : poster_(std::move(poster)), threadCount_(threads == 0 ? 1 : threads) {}

ThreadPool::~ThreadPool() { drain(); }

void ThreadPool::run(Work work) {
  {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
      while (threads_.size() < threadCount_) threads_.emplace_back([this] { loop(); });
      queue_.push_back(std::move(work));
      wake_.notify_one();
      return;
    }
  }
  work();  // after drain the answer can no longer reach anyone; the work itself still completes
}

void ThreadPool::loop() {
  for (;;) {
    Work work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    Continuation next = work();
    if (next) poster_(std::move(next));
  }
}

void ThreadPool::drain() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopping_ = true;
    stopped_ = true;
    wake_.notify_all();
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace brivel::shell
