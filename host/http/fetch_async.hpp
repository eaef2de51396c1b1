#pragma once
// The asynchronous form of the program's HTTP client, driven by the asio runtime: the
// transfer's sockets and timers wait on asio, so no thread blocks while a request is under way
// (sign-in runs on the runtime's strands).
#include <asio/awaitable.hpp>

#include "common/result.hpp"
#include "http/fetch_request.hpp"

namespace kavun::http {

// Performs `request` as `fetch` does (same rules, same errors). Run it on a strand.
asio::awaitable<Result<FetchReply>> fetch_async(FetchRequest request);

}  // namespace kavun::http
