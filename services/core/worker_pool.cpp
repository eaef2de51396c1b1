/*
 * Serves as the HTTP server's task queue. enqueue blocks the accepting thread until the bounded
 * queue has room, then starts a thread only when waiting tasks outnumber idle threads and the cap
 * allows. One mutex guards the queue, the idle count, the stop flag and the thread list. has_task_
 * wakes workers, and has_room_ wakes a blocked enqueue.
 */
#include "core/worker_pool.hpp"

#include <system_error>

namespace kavun::services {

WorkerPool::WorkerPool(std::size_t max_threads, std::size_t max_waiting)
    : max_threads_(max_threads == 0 ? 1 : max_threads),
      max_waiting_(max_waiting == 0 ? 1 : max_waiting) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  has_room_.wait(lock, [&] { return stopping_ || waiting_.size() < max_waiting_; });
  if (stopping_) return;
  waiting_.push_back(std::move(task));
  // For example, with 2 idle threads and 1 task waiting, no new thread starts; an idle thread
  // takes the task.
  if (idle_ < waiting_.size() && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Out of threads for now: the connection waits for one of the running threads.
    }
  }
  has_task_.notify_one();
}

void WorkerPool::shutdown() {
  {
    const std::lock_guard lock(mutex_);
    // A second call, such as the destructor after an explicit shutdown, finds stopping_ set and no
    // threads, and returns.
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  has_task_.notify_all();
  has_room_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      has_task_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      --idle_;
      // Connections already accepted are still served while stopping, so none is dropped.
      if (waiting_.empty()) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // One slot has opened, so one blocked enqueue may go on. This runs after the lock is released.
    has_room_.notify_one();
    task();
  }
}

}  // namespace kavun::services
