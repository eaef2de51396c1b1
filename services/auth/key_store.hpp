#pragma once
// The public keys that sign Firebase ID tokens, fetched from the configured address (a JSON
// object of key id -> PEM certificate) and kept for as long as the answer's Cache-Control
// max-age allows. An unknown key id refreshes the set early, at most once a minute, so a
// stream of made-up key ids cannot turn into a stream of fetches. A failed fetch is not tried
// again before a back-off (5 s, doubling up to 5 min), also before the first success, so an
// offline service refuses signed requests at once instead of fetching for each. Fetches run
// outside the store's lock and one at a time: meanwhile other requests use the keys already
// known, or, before there are any, wait for that one fetch instead of each starting another.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <openssl/evp.h>

#include "common/result.hpp"

namespace kavun::services::auth {

using PublicKey = std::shared_ptr<EVP_PKEY>;

struct KeySet {
  std::map<std::string, PublicKey> keys;
  std::int64_t max_age_seconds = 0;
};

// Turns a fetched document and its Cache-Control header into a key set.
Result<KeySet> parse_key_set(const std::string& body, const std::string& cache_control);

class KeyStore {
 public:
  using Fetch = std::function<Result<KeySet>()>;
  using Clock = std::function<std::int64_t()>;  // seconds since 1970

  KeyStore(Fetch fetch, Clock clock);
  // A store that fetches over HTTP(S) from url.
  static std::shared_ptr<KeyStore> from_url(const std::string& url);

  Result<PublicKey> key(const std::string& kid);

 private:
  // True when this call should fetch now (and marks the fetch as running).
  bool should_fetch(const std::string& kid, std::int64_t now);
  void store_fetched(Result<KeySet> fetched, std::int64_t now);

  Fetch fetch_;
  Clock clock_;
  std::mutex mutex_;
  std::condition_variable fetched_;        // a fetch ended
  std::shared_ptr<const KeySet> current_;  // null until the first successful fetch
  std::int64_t fetched_at_ = 0;
  std::int64_t expires_at_ = 0;
  std::int64_t next_attempt_at_ = 0;  // no fetch before this (back-off after failures)
  int failures_ = 0;                  // failed fetches in a row
  bool fetching_ = false;
};

}  // namespace kavun::services::auth
