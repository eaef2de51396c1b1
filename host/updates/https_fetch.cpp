#include "updates/https_fetch.hpp"

#include <memory>

#include <curl/curl.h>

namespace kavun::updates {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than 1 KiB/s for a minute is treated as stalled.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;
constexpr std::size_t kMaxBufferedBody = 4 * 1024 * 1024;  // manifests are small

struct Transfer {
  CURL* handle = nullptr;
  const ChunkSink* sink = nullptr;
  std::string body;
  bool too_large = false;
};

bool success(long status) { return status >= 200 && status < 300; }

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  if (transfer.sink != nullptr && *transfer.sink && success(status)) {
    curl_off_t total = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    const auto known = total >= 0 ? std::optional<std::uint64_t>(total) : std::nullopt;
    return (*transfer.sink)(std::string_view(data, length), known) ? length : 0;
  }
  if (transfer.body.size() + length > kMaxBufferedBody) {
    transfer.too_large = true;
    return 0;
  }
  transfer.body.append(data, length);
  return length;
}

// Called by libcurl about once a second and on every transfer event; a non-zero answer aborts
// the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Certificates and host names are always checked; redirects stay on the allowed schemes.
void configure(CURL* curl, const std::string& url, const TransportOptions& options,
               curl_slist* headers, Transfer& transfer) {
  const char* protocols = options.allow_insecure ? "https,http" : "https";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "kavun-music-updater");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &options.stop);
  if (options.ca_file) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file->c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
}

}  // namespace

Status<> check_transport(const std::string& url, const TransportOptions& options) {
  if (url.starts_with("https://")) return Done{};
  if (options.allow_insecure && url.starts_with("http://")) return Done{};
  return fail("the URL `" + url + "` does not use HTTPS, and insecure transport is not allowed");
}

Result<HttpReply> http_get(const std::string& url, const std::vector<std::string>& headers,
                           const TransportOptions& options, const ChunkSink& sink) {
  if (auto allowed = check_transport(url, options); !allowed) return fail(allowed.error());
  Handle handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) return fail("could not start an HTTP client");
  Headers list(nullptr, &curl_slist_free_all);
  for (const auto& header : headers) {
    curl_slist* grown = curl_slist_append(list.get(), header.c_str());
    if (grown == nullptr) return fail("out of memory");
    (void)list.release();  // `grown` is the same list, one entry longer
    list.reset(grown);
  }
  Transfer transfer{.handle = handle.get(), .sink = &sink, .body = {}, .too_large = false};
  configure(handle.get(), url, options, list.get(), transfer);
  const CURLcode code = curl_easy_perform(handle.get());
  if (transfer.too_large) return fail("the response body is too large");
  if (options.stop.stop_requested()) return fail("the program is ending");
  if (code != CURLE_OK) return fail(std::string(curl_easy_strerror(code)));
  HttpReply reply;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = std::move(transfer.body);
  return reply;
}

}  // namespace kavun::updates
