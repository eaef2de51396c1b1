/*
 * Checks the URL's scheme against the options, then builds one request for the program's HTTP
 * client with the caller's headers, CA file, sink and stop token, and a fixed user agent.
 */
#include "updates/https_fetch.hpp"

#include "http/fetch.hpp"

namespace kavun::updates {

Status<> check_transport(const std::string& url, const TransportOptions& options) {
  if (url.starts_with("https://")) return Done{};
  if (options.allow_insecure && url.starts_with("http://")) return Done{};
  return fail("the URL `" + url + "` does not use HTTPS, and insecure transport is not allowed");
}

Result<FetchReply> http_get(const std::string& url, const std::vector<std::string>& headers,
                            const TransportOptions& options, const ChunkSink& sink) {
  KAVUN_TRY(check_transport(url, options));
  http::FetchRequest request;
  request.url = url;
  request.headers = headers;
  // The client accepts plain HTTP only when insecure transport is allowed, the same rule as the
  // scheme check.
  request.allow_plain_http = options.allow_insecure;
  request.ca_file = options.ca_file;
  request.user_agent = "kavun-music-updater";
  request.sink = sink;
  request.stop = options.stop;
  return http::fetch(request);
}

}  // namespace kavun::updates
