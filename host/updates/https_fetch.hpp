#pragma once
// The updater's HTTP client: HTTPS only (unless insecure transport is allowed), redirects only
// to HTTPS, certificates checked against the system store or a given CA bundle.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kavun::updates {

struct TransportOptions {
  bool allow_insecure = false;
  // Trust these certificate authorities instead of the system store. Only the test suite sets
  // it; the commands never read it from outside the program.
  std::optional<std::filesystem::path> ca_file;
  // A transfer under way gives up when this is asked to stop (the program is ending).
  std::stop_token stop = {};
};

struct HttpReply {
  long status = 0;
  std::string body;  // empty when the body went to a chunk sink
};

// Receives each chunk of the body and the total length when the server announced it.
// Answering false aborts the transfer.
using ChunkSink = std::function<bool(std::string_view chunk, std::optional<std::uint64_t> total)>;

// True when `url` uses a scheme the options allow.
Status<> check_transport(const std::string& url, const TransportOptions& options);

// GET `url`. With a sink, the body of a successful (2xx) reply is streamed to it and not kept.
// A transport error is a failure; any HTTP status is a reply.
Result<HttpReply> http_get(const std::string& url, const std::vector<std::string>& headers,
                           const TransportOptions& options, const ChunkSink& sink = {});

}  // namespace kavun::updates
