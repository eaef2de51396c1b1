/*
 * Runs one EasyTransfer to completion on the calling thread, blocking inside curl_easy_perform
 * until it ends.
 */
#include "http/fetch.hpp"

#include "http/easy_transfer.hpp"

namespace kavun::http {

Result<FetchReply> fetch(const FetchRequest& request) {
  const auto transfer = KAVUN_TRY(EasyTransfer::create(request));
  return transfer->finish(curl_easy_perform(transfer->handle()));
}

}  // namespace kavun::http
