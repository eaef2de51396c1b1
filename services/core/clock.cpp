/*
 * Both read the system clock, which moves if the host's time is set, and duration_cast truncates
 * toward zero to whole units.
 */
#include "core/clock.hpp"

#include <chrono>

namespace kavun::services {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace kavun::services
