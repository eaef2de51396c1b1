#pragma once
// HTTP requests through libcurl, driven by the asynchronous runtime: the transfer's sockets
// and timers wait on asio, so no thread blocks while a request is under way.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "common/result.hpp"

namespace kavun::auth {

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;      // "Name: value" lines
  std::optional<std::string> form_body;  // POSTed as a form when present; GET otherwise
  // Bound for the whole transfer, so an endpoint that never answers cannot hold a sign-in
  // forever.
  std::chrono::seconds limit{60};
};

struct HttpReply {
  long status = 0;
  std::string body;
};

// Performs `request`, following redirects (to https only, unless the request itself is plain
// http). Any HTTP status is a reply; a failure is libcurl's error text. Run it on a strand.
asio::awaitable<Result<HttpReply>> perform_http(HttpRequest request);

}  // namespace kavun::auth
