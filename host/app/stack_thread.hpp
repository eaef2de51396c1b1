#pragma once
// Runs one function on a new thread with a chosen stack size and waits for it.
#include <cstddef>
#include <functional>

#include "common/result.hpp"

namespace kavun::app {

// Fails (with the system's reason) only when the thread cannot be created.
Status<> run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& body);

}  // namespace kavun::app
