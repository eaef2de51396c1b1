#pragma once
// One libcurl transfer set up from a FetchRequest: the rules every request of the program
// follows (schemes, redirects, certificates, limits, body bound), the body it collects and the
// reading of its outcome. Both the blocking and the asynchronous client drive one of these.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "common/result.hpp"
#include "http/fetch_request.hpp"

namespace kavun::http {

class EasyTransfer {
 public:
  // libcurl keeps pointers into the transfer, so it lives at one address.
  static Result<std::unique_ptr<EasyTransfer>> create(const FetchRequest& request);
  EasyTransfer(const EasyTransfer&) = delete;
  EasyTransfer& operator=(const EasyTransfer&) = delete;
  ~EasyTransfer();

  CURL* handle() const { return easy_; }
  // The reply, or why the transfer failed, once libcurl finished with `code`.
  Result<FetchReply> finish(CURLcode code);

 private:
  EasyTransfer() = default;
  Status<> configure(const FetchRequest& request);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string form_body_;
  std::string body_;
  std::size_t max_kept_body_ = 0;
  ChunkSink sink_;
  std::stop_token stop_;
  bool too_large_ = false;
  char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace kavun::http
