#include "auth/key_store.hpp"

#include <regex>

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <nlohmann/json.hpp>

#include "common/logging.hpp"
#include "core/clock.hpp"

namespace kavun::services::auth {
namespace {

constexpr std::int64_t kEarlyRefreshSeconds = 60;
constexpr std::int64_t kFirstBackOffSeconds = 5;
constexpr std::int64_t kMaxBackOffSeconds = 300;

// A key from a PEM certificate (Google's form) or a bare PEM public key.
Result<PublicKey> read_pem_key(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return fail("out of memory");
  EVP_PKEY* key = nullptr;
  if (pem.find("BEGIN CERTIFICATE") != std::string::npos) {
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    if (cert) key = X509_get_pubkey(cert.get());
  } else {
    key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
  }
  if (key == nullptr) return fail("unreadable certificate");
  PublicKey shared(key, &EVP_PKEY_free);
  if (EVP_PKEY_base_id(key) != EVP_PKEY_RSA) return fail("certificate key is not RSA");
  return shared;
}

std::int64_t max_age_of(const std::string& cache_control) {
  static const std::regex pattern(R"((?:^|[,\s])max-age\s*=\s*(\d{1,9}))", std::regex::icase);
  std::smatch match;
  if (!std::regex_search(cache_control, match, pattern)) return 0;
  return std::stoll(match[1].str());
}

Result<KeySet> fetch_over_http(const std::string& url) {
  static const std::regex split(R"(^(https?://[^/]+)(/.*)?$)", std::regex::icase);
  std::smatch parts;
  if (!std::regex_match(url, parts, split)) return fail("key address is not an http(s) URL");
  httplib::Client client(parts[1].str());
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  client.enable_server_certificate_verification(true);
  const std::string path = parts[2].matched ? parts[2].str() : "/";
  auto response = client.Get(path.c_str());
  if (!response) return fail("key fetch failed: " + httplib::to_string(response.error()));
  if (response->status != 200) {
    return fail("key fetch answered status " + std::to_string(response->status));
  }
  return parse_key_set(response->body, response->get_header_value("Cache-Control"));
}

}  // namespace

Result<KeySet> parse_key_set(const std::string& body, const std::string& cache_control) {
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (!document.is_object()) return fail("key document is not a JSON object");
  KeySet set;
  set.max_age_seconds = max_age_of(cache_control);
  for (const auto& [kid, pem] : document.items()) {
    if (!pem.is_string()) continue;
    auto key = read_pem_key(pem.get<std::string>());
    if (!key) {
      logging::module("auth")->warn("ignoring signing key {}: {}", kid, key.error());
      continue;
    }
    set.keys.emplace(kid, std::move(*key));
  }
  if (set.keys.empty()) return fail("key document holds no usable key");
  return set;
}

KeyStore::KeyStore(Fetch fetch, Clock clock) : fetch_(std::move(fetch)), clock_(std::move(clock)) {}

std::shared_ptr<KeyStore> KeyStore::from_url(const std::string& url) {
  return std::make_shared<KeyStore>([url] { return fetch_over_http(url); }, now_seconds);
}

Result<PublicKey> KeyStore::key(const std::string& kid) {
  if (should_fetch(kid, clock_())) {
    auto fetched = fetch_();
    // The back-off counts from the fetch's end: a fetch that waited for its time-out must not
    // leave the next attempt already due.
    store_fetched(std::move(fetched), clock_());
  }
  std::shared_ptr<const KeySet> keys;
  {
    std::unique_lock lock(mutex_);
    // With no keys yet, a request waits for the fetch in progress (one for all of them)
    // instead of failing or starting its own; with keys, nobody waits.
    fetched_.wait(lock, [&] { return current_ || !fetching_; });
    keys = current_;
  }
  if (!keys) return fail("signing keys are not available");
  const auto found = keys->keys.find(kid);
  if (found == keys->keys.end()) return fail("unknown key id");
  return found->second;
}

bool KeyStore::should_fetch(const std::string& kid, std::int64_t now) {
  const std::lock_guard lock(mutex_);
  if (fetching_ || now < next_attempt_at_) return false;
  const bool stale = !current_ || now >= expires_at_;
  const bool unknown = current_ && current_->keys.count(kid) == 0;
  if (!stale && !(unknown && now - fetched_at_ >= kEarlyRefreshSeconds)) return false;
  fetching_ = true;
  return true;
}

void KeyStore::store_fetched(Result<KeySet> fetched, std::int64_t now) {
  const std::lock_guard lock(mutex_);
  fetched_.notify_all();
  fetching_ = false;
  fetched_at_ = now;
  if (!fetched) {
    // Keep serving with the keys already known: Google publishes each key well before its
    // first use and keeps it after its last, so a short outage does not lock users out.
    ++failures_;
    const auto pause = std::min<std::int64_t>(kMaxBackOffSeconds,
                                              kFirstBackOffSeconds << std::min(failures_ - 1, 16));
    next_attempt_at_ = now + pause;
    logging::module("auth")->warn("signing keys not fetched (next try in {} s): {}", pause,
                                  fetched.error());
    return;
  }
  failures_ = 0;
  current_ = std::make_shared<const KeySet>(std::move(*fetched));
  expires_at_ = now + current_->max_age_seconds;
  // An unknown key id may refresh early, but not before the early-refresh pause.
  next_attempt_at_ = 0;
}

}  // namespace kavun::services::auth
