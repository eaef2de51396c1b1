#include "app/async_runtime.hpp"

#include "common/logging.hpp"

namespace kavun::app {

AsyncRuntime::AsyncRuntime(unsigned threads)
    : context_(static_cast<int>(threads)), work_(asio::make_work_guard(context_)) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run_thread(); });
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

void AsyncRuntime::run_thread() {
  for (;;) {
    try {
      context_.run();
      return;
    } catch (const std::exception& exception) {
      // One task's failure must not end the program (nor this thread's share of the work).
      logging::module("runtime")->error("A background task failed: {}", exception.what());
    } catch (...) {
      logging::module("runtime")->error("A background task failed");
    }
  }
}

void AsyncRuntime::shutdown() {
  work_.reset();
  context_.stop();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace kavun::app
