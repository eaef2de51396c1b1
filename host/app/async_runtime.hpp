#pragma once
// The asynchronous runtime: an asio context run by a few threads for as long as it lives.
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace kavun::app {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(unsigned threads);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  asio::io_context& context() { return context_; }

  // Stops taking work, abandons what waits (a sign-in waiting for its browser) and joins the
  // threads once the tasks running on them return. Safe to call more than once.
  void shutdown();

 private:
  // Runs the context on one thread; a task that throws is logged and the thread goes on.
  void run_thread();

  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};

}  // namespace kavun::app
