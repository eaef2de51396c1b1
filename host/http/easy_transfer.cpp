/*
 * Builds one libcurl easy handle from a FetchRequest and turns its outcome into a FetchReply.
 * configure registers this object as the data pointer of the body and progress callbacks. on_body
 * either streams 2xx chunks to the sink or keeps the body up to max_kept_body_, and on_progress
 * aborts once the stop token fires. finish reads the flags these callbacks set, so a size overrun
 * or a stop is reported ahead of libcurl's own error code.
 */
#include "http/easy_transfer.hpp"

#include <optional>

namespace kavun::http {
namespace {

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than 1 KiB/s for a minute is treated as stalled.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;

bool success(long status) { return status >= 200 && status < 300; }

}  // namespace

Result<std::unique_ptr<EasyTransfer>> EasyTransfer::create(const FetchRequest& request) {
  // The transfer is placed on the heap before configure, because configure hands `this` to libcurl
  // as callback data and that address must not change afterwards.
  std::unique_ptr<EasyTransfer> transfer(new EasyTransfer());
  transfer->easy_ = curl_easy_init();
  if (transfer->easy_ == nullptr) return fail("could not start an HTTP client");
  if (auto configured = transfer->configure(request); !configured) {
    return fail(configured.error());
  }
  return transfer;
}

EasyTransfer::~EasyTransfer() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
}

// Certificates and host names are always checked; redirects stay on the allowed schemes.
Status<> EasyTransfer::configure(const FetchRequest& request) {
  for (const auto& header : request.headers) {
    curl_slist* grown = curl_slist_append(headers_, header.c_str());
    if (grown == nullptr) return fail("out of memory");
    headers_ = grown;
  }
  if (request.form_body) {
    // The body is copied into a member because CURLOPT_POSTFIELDS keeps only the pointer, which
    // must stay valid until the transfer ends.
    form_body_ = *request.form_body;
    curl_slist* grown =
        curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded");
    if (grown == nullptr) return fail("out of memory");
    headers_ = grown;
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(form_body_.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_body_.c_str());
  }
  max_kept_body_ = request.max_kept_body;
  sink_ = request.sink;
  stop_ = request.stop;
  const CURLcode set = curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
  if (set != CURLE_OK) return fail(curl_easy_strerror(set));
  // Giving redirects the same protocol list keeps an https request from being redirected to plain
  // http unless plain http was allowed.
  const char* protocols = request.allow_plain_http ? "http,https" : "https";
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  if (request.total_limit) {
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT, static_cast<long>(request.total_limit->count()));
  }
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.ca_file) {
    curl_easy_setopt(easy_, CURLOPT_CAINFO, request.ca_file->c_str());
    // Clearing the CA directory leaves the given file as the only source of trusted authorities.
    curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
  }
  if (!request.user_agent.empty()) {
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, request.user_agent.c_str());
  }
  // headers_ stays a member and is freed in the destructor, because libcurl reads the list during
  // the transfer instead of copying it.
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  // On failure libcurl writes a detailed message into error_text_, and finish prefers that message
  // over the generic text for the code.
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &EasyTransfer::on_body);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // Progress callbacks are off by default; turning them on lets on_progress check the stop token
  // while data is flowing or stalled.
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &EasyTransfer::on_progress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  return Done{};
}

Result<FetchReply> EasyTransfer::finish(CURLcode code) {
  // too_large_ is tested first because returning 0 from on_body makes libcurl report a generic
  // write error, which would hide the real cause.
  if (too_large_) return fail("the response body is too large");
  if (stop_.stop_requested()) return fail("the program is ending");
  if (code != CURLE_OK) {
    return fail(error_text_[0] != '\0' ? std::string(error_text_)
                                       : std::string(curl_easy_strerror(code)));
  }
  FetchReply reply;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = std::move(body_);
  return reply;
}

size_t EasyTransfer::on_body(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<EasyTransfer*>(self);
  const size_t length = size * count;
  long status = 0;
  // The status is read for each chunk, so an error reply such as a 404 never reaches the sink; its
  // body is kept in body_ and is bound by max_kept_body_.
  curl_easy_getinfo(transfer.easy_, CURLINFO_RESPONSE_CODE, &status);
  if (transfer.sink_ && success(status)) {
    curl_off_t total = -1;
    curl_easy_getinfo(transfer.easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    const auto known = total >= 0 ? std::optional<std::uint64_t>(total) : std::nullopt;
    return transfer.sink_(std::string_view(data, length), known) ? length : 0;
  }
  if (transfer.body_.size() + length > transfer.max_kept_body_) {
    transfer.too_large_ = true;
    return 0;  // aborts: reply far larger than anything expected here
  }
  transfer.body_.append(data, length);
  return length;
}

// Called by libcurl about once a second and on every transfer event; a non-zero answer aborts
// the transfer.
int EasyTransfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<EasyTransfer*>(self)->stop_.stop_requested() ? 1 : 0;
}

}  // namespace kavun::http
