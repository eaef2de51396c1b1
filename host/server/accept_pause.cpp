/*
 * Picks the pause before accepting again: 100 ms when descriptors, buffers or memory ran out, none
 * otherwise.
 */
#include "server/accept_pause.hpp"

#include <cerrno>

namespace kavun::server {

std::chrono::milliseconds accept_pause(const std::error_code& error) {
  // Errors of other categories hold values that are not errno codes.
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return std::chrono::milliseconds(0);
  }
  switch (error.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return std::chrono::milliseconds(100);
    default:
      return std::chrono::milliseconds(0);
  }
}

}  // namespace kavun::server
