#pragma once
// The updater's use of the program's HTTP client: HTTPS only (unless insecure transport is
// allowed), redirects only to HTTPS, certificates checked against the system store or a given
// CA bundle.
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "http/fetch_request.hpp"

namespace kavun::updates {

struct TransportOptions {
  bool allow_insecure = false;
  // Trust these certificate authorities instead of the system store. Only the test suite sets
  // it; the commands never read it from outside the program.
  std::optional<std::filesystem::path> ca_file;
  // A transfer under way gives up when this is asked to stop (the program is ending).
  std::stop_token stop = {};
};

using http::ChunkSink;
using http::FetchReply;

// True when `url` uses a scheme the options allow.
Status<> check_transport(const std::string& url, const TransportOptions& options);

// GET `url`. With a sink, the body of a successful (2xx) reply is streamed to it and not kept.
// A transport error is a failure; any HTTP status is a reply.
Result<FetchReply> http_get(const std::string& url, const std::vector<std::string>& headers,
                            const TransportOptions& options, const ChunkSink& sink = {});

}  // namespace kavun::updates
