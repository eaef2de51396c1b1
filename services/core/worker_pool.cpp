#include "core/worker_pool.hpp"

namespace kavun::services {

WorkerPool::WorkerPool(std::size_t workers, std::size_t max_waiting)
    : max_waiting_(max_waiting == 0 ? 1 : max_waiting) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < (workers == 0 ? 1 : workers); ++i) {
    threads_.emplace_back([this] { work(); });
  }
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  has_room_.wait(lock, [&] { return stopping_ || waiting_.size() < max_waiting_; });
  if (stopping_) return;
  waiting_.push_back(std::move(task));
  has_task_.notify_one();
}

void WorkerPool::shutdown() {
  {
    const std::lock_guard lock(mutex_);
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
      has_task_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      // Connections already accepted are still served while stopping, so none is dropped.
      if (waiting_.empty()) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
    }
    has_room_.notify_one();
    task();
  }
}

}  // namespace kavun::services
