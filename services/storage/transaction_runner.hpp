#pragma once
// The retry loop shared by both backends: one attempt begins a transaction, runs the work,
// then commits or rolls back. Lock conflicts and serialization failures start a new attempt
// after a short pause; every other failure ends the request.
#include <chrono>
#include <thread>

#include "storage/database.hpp"

namespace kavun::services::storage {

constexpr int kAttempts = 5;

// attempt() gives the outcome of one try: success, or an error that says whether to retry.
template <class Attempt>
Status<> run_with_retries(Attempt attempt) {
  for (int i = 1;; ++i) {
    Result<Done, SqlError> tried = attempt();
    if (tried) return Done{};
    if (!tried.error().retryable || i == kAttempts) return fail(tried.error().text);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * i * i));
  }
}

// Runs the work; when it throws, abandon() leaves the connection unusable for later
// requests (it is still inside the transaction) before the exception travels on.
template <class Abandon>
Result<Outcome, SqlError> run_guarded(const Work& work, SqlSession& session, Abandon abandon) {
  try {
    return work(session);
  } catch (...) {
    abandon();
    throw;
  }
}

}  // namespace kavun::services::storage
