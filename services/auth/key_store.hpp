#pragma once
// The public keys that sign Firebase ID tokens, fetched from the configured address (a JSON
// object of key id -> PEM certificate) and kept for as long as the answer's Cache-Control
// max-age allows. An unknown key id refreshes the set early, at most once a minute, so a
// stream of made-up key ids cannot turn into a stream of fetches.
#include <chrono>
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
  Status<> refresh(std::int64_t now);

  Fetch fetch_;
  Clock clock_;
  std::mutex mutex_;
  KeySet current_;
  std::int64_t fetched_at_ = 0;
  std::int64_t expires_at_ = 0;
  bool loaded_ = false;
};

}  // namespace kavun::services::auth
