/*
 * Starts a pthread with a requested stack size, runs the given function on it and joins it, so the
 * caller blocks until the function returns.
 */
#include "app/stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace kavun::app {
namespace {

// `body` outlives the thread because the caller joins before returning.
void* trampoline(void* argument) {
  (*static_cast<const std::function<void()>*>(argument))();
  return nullptr;
}

}  // namespace

Status<> run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (error == 0) {
    error =
        pthread_create(&thread, &attributes, trampoline, const_cast<std::function<void()>*>(&body));
  }
  pthread_attr_destroy(&attributes);
  // If setting the stack size fails, no thread is created and that error is the one reported.
  if (error != 0) return fail(std::string(std::strerror(error)));
  pthread_join(thread, nullptr);
  return Done{};
}

}  // namespace kavun::app
