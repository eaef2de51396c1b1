#include "app/async_runtime.hpp"

namespace kavun::app {

AsyncRuntime::AsyncRuntime(unsigned threads)
    : context_(static_cast<int>(threads)), work_(asio::make_work_guard(context_)) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { context_.run(); });
}

AsyncRuntime::~AsyncRuntime() {
  // Tasks still running (a sign-in waiting for its browser) are abandoned with the process.
  work_.reset();
  context_.stop();
  for (auto& thread : threads_) thread.join();
}

}  // namespace kavun::app
