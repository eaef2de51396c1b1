#pragma once
// What the server does when accepting a connection fails.
#include <chrono>
#include <system_error>

namespace kavun::server {

// How long to wait before accepting again after `error`: a while when the process or the
// system is out of descriptors or memory (accepting again at once would only fail again, in a
// busy loop, until some are freed), none for anything else (a connection that was reset
// before it was taken, say).
std::chrono::milliseconds accept_pause(const std::error_code& error);

}  // namespace kavun::server
