#pragma once
// The blocking form of the program's HTTP client, for work that has its own thread (updates).
#include "common/result.hpp"
#include "http/fetch_request.hpp"

namespace kavun::http {

// Performs `request`, following redirects on the allowed schemes. Any HTTP status is a reply;
// a transport failure, an over-large kept body or a stop is an error.
Result<FetchReply> fetch(const FetchRequest& request);

}  // namespace kavun::http
