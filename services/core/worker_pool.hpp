#pragma once
// The connection threads: one per connection being served, started when needed up to a
// maximum, with a bounded queue of connections waiting for one. When the queue is full the
// accepting thread waits, so a burst of clients backs up in the kernel's listen queue
// instead of in memory. A thread stays with its connection while the request arrives, so
// the maximum is well above the number of database connections: clients that send slowly
// wait on their own threads (until the request deadline drops them) while others are served.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace kavun::services {

class WorkerPool final : public httplib::TaskQueue {
 public:
  WorkerPool(std::size_t max_threads, std::size_t max_waiting);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> task) override;
  void shutdown() override;

 private:
  void work();

  std::size_t max_threads_;
  std::size_t max_waiting_;
  std::size_t idle_ = 0;
  std::mutex mutex_;
  std::condition_variable has_task_;
  std::condition_variable has_room_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kavun::services
