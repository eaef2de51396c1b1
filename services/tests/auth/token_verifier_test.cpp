// ID token checks against a local key endpoint that publishes a test certificate.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "auth/key_store.hpp"
#include "auth/token_verifier.hpp"
#include "support/token_factory.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

// signer_ is declared before keys_, and members initialise in declaration order, so the key server
// is built from a signer that already exists.
class TokenVerifierTest : public ::testing::Test {
 protected:
  TokenVerifierTest() : keys_(Json{{signer_.kid(), signer_.certificate_pem()}}) {}

  // Each call builds a fresh KeyStore on the same local server, so a new verifier starts with no
  // cached keys while the server's fetch count covers the whole test.
  std::shared_ptr<auth::TokenVerifier> verifier(bool emulator = false) const {
    return auth::TokenVerifier::create(auth::VerifierSettings{kProject, emulator},
                                       auth::KeyStore::from_url(keys_.url()));
  }

  TokenFactory signer_;
  KeyServer keys_;
};

TEST_F(TokenVerifierTest, GoodSignedTokenGivesTheSubjectAsUid) {
  const auto uid = verifier()->verify(signer_.for_user("user-42"));
  ASSERT_TRUE(uid.ok()) << uid.error();
  EXPECT_EQ(*uid, "user-42");
}

// what labels the failure trace, make builds the token from the fixture's signer, and reason is
// the exact error text expected.
struct BadToken {
  const char* what;
  std::function<std::string(const TokenFactory&)> make;
  const char* reason;
};

// A null value removes the claim instead of storing JSON null, so cases can test a missing claim:
// with(claims, "exp", nullptr) drops exp.
Json with(Json claims, const char* member, Json value) {
  if (value.is_null()) {
    claims.erase(member);
  } else {
    claims[member] = std::move(value);
  }
  return claims;
}

TEST_F(TokenVerifierTest, RefusesEveryFlawedToken) {
  // Being static, it can be named by the lambda below, which captures nothing.
  static TokenFactory stranger("test-key-1");  // same kid, different key
  const auto now = now_seconds();
  const std::vector<BadToken> cases = {
      {"expired",
       [&](const TokenFactory& f) {
         // exp one second in the past.
         return f.signed_token(with(good_claims("u"), "exp", now - 1));
       },
       "expired"},
      {"wrong audience",
       [](const TokenFactory& f) {
         return f.signed_token(with(good_claims("u"), "aud", "other-project"));
       },
       "wrong audience"},
      {"wrong issuer",
       [](const TokenFactory& f) {
         return f.signed_token(
             with(good_claims("u"), "iss", "https://securetoken.google.com/other"));
       },
       "wrong issuer"},
      {"unknown kid",
       [](const TokenFactory& f) {
         return f.signed_token_with_kid(good_claims("u"), "no-such-key");
       },
       "unknown key id"},
      {"unsigned outside emulator mode",
       [](const TokenFactory&) { return TokenFactory::unsigned_token(good_claims("u")); },
       "unsigned token"},
      {"signed by another key", [](const TokenFactory&) { return stranger.for_user("u"); },
       "bad signature"},
      {"tampered claims",
       [](const TokenFactory& f) {
         // Splices the "admin" token's payload between the good token's header and signature. For
         // tokens "H.P.S" and "H.Q.T" the result is "H.Q.S", whose signature no longer matches.
         const auto good = f.for_user("u");
         const auto other = f.for_user("admin");
         const auto p1 = good.find('.'), p2 = good.rfind('.');
         const auto q1 = other.find('.'), q2 = other.rfind('.');
         return good.substr(0, p1 + 1) + other.substr(q1 + 1, q2 - q1 - 1) + good.substr(p2);
       },
       "bad signature"},
      {"empty subject",
       [](const TokenFactory& f) { return f.signed_token(with(good_claims(""), "sub", "")); },
       "missing subject"},
      {"no subject",
       [](const TokenFactory& f) { return f.signed_token(with(good_claims("u"), "sub", nullptr)); },
       "missing subject"},
      {"issued in the future",
       [&](const TokenFactory& f) {
         // iat an hour ahead of the clock.
         return f.signed_token(with(good_claims("u"), "iat", now + 3600));
       },
       "issued in the future"},
      {"no expiry",
       [](const TokenFactory& f) { return f.signed_token(with(good_claims("u"), "exp", nullptr)); },
       "missing expiry"},
      {"not a JWT", [](const TokenFactory&) { return std::string("abc.def"); }, "not a JWT"},
  };
  // One verifier serves every case, so they share its key cache; ASSERT_FALSE stops the loop at
  // the first accepted token.
  const auto check = verifier();
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    const auto result = check->verify(item.make(signer_));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), item.reason);
  }
}

// In emulator mode unsigned tokens skip the signature check, yet audience, issuer and expiry are
// still checked.
TEST_F(TokenVerifierTest, EmulatorModeAcceptsUnsignedTokensWithTheRightIssuerAndAudienceOnly) {
  const auto check = verifier(true);
  const auto uid = check->verify(TokenFactory::unsigned_token(good_claims("emu-user")));
  ASSERT_TRUE(uid.ok()) << uid.error();
  EXPECT_EQ(*uid, "emu-user");
  EXPECT_EQ(check->verify(TokenFactory::unsigned_token(with(good_claims("u"), "aud", "x"))).error(),
            "wrong audience");
  EXPECT_EQ(check->verify(TokenFactory::unsigned_token(with(good_claims("u"), "iss", "x"))).error(),
            "wrong issuer");
  EXPECT_EQ(
      check->verify(TokenFactory::unsigned_token(with(good_claims("u"), "exp", now_seconds() - 5)))
          .error(),
      "expired");
  // Signed tokens are still checked in full.
  EXPECT_TRUE(check->verify(signer_.for_user("u")).ok());
}

TEST_F(TokenVerifierTest, KeysAreFetchedOnceWhileTheirMaxAgeLasts) {
  const auto check = verifier();
  // Five verifications against one server count give exactly one key fetch.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(check->verify(signer_.for_user("u")).ok());
  EXPECT_EQ(keys_.fetches(), 1);
  // An unknown kid right after a fetch does not fetch again (at most one early refresh a
  // minute).
  EXPECT_FALSE(check->verify(signer_.signed_token_with_kid(good_claims("u"), "new")).ok());
  EXPECT_EQ(keys_.fetches(), 1);
}

TEST(KeyStoreTest, RefetchesWhenMaxAgeIsOverAndKeepsOldKeysWhenAFetchFails) {
  TokenFactory signer;
  std::int64_t now = 1000;
  int fetches = 0;
  bool failing = false;
  // The store takes a fetch function and a clock, so the test controls both; max-age=100 comes
  // from the cache header.
  auth::KeyStore store(
      [&]() -> Result<auth::KeySet> {
        ++fetches;
        if (failing) return fail("offline");
        return auth::parse_key_set(Json{{"k", signer.certificate_pem()}}.dump(),
                                   "public, max-age=100, must-revalidate");
      },
      [&] { return now; });
  ASSERT_TRUE(store.key("k").ok());
  // At 1099 the keys are still fresh, and at 1100 the hundred seconds are over and a second fetch
  // runs.
  now += 99;
  ASSERT_TRUE(store.key("k").ok());
  EXPECT_EQ(fetches, 1);
  now += 1;
  ASSERT_TRUE(store.key("k").ok());
  EXPECT_EQ(fetches, 2);
  failing = true;
  now += 200;
  // At 1300 the refetch fails, yet the key from the last good fetch is still served.
  EXPECT_TRUE(store.key("k").ok());
  EXPECT_EQ(fetches, 3);
}

TEST(KeyStoreTest, FailedFetchesBackOffAlsoBeforeTheFirstSuccess) {
  TokenFactory signer;
  std::int64_t now = 1000;
  int fetches = 0;
  bool failing = true;
  auth::KeyStore store(
      [&]() -> Result<auth::KeySet> {
        ++fetches;
        if (failing) return fail("offline");
        return auth::parse_key_set(Json{{"k", signer.certificate_pem()}}.dump(), "max-age=3600");
      },
      [&] { return now; });
  // Offline from the start: one fetch, then none until the pause is over (5 s, then 10, 20…).
  const struct {
    std::int64_t advance;
    int fetches;
  } steps[] = {{0, 1}, {0, 1}, {4, 1}, {1, 2}, {9, 2}, {1, 3}, {19, 3}, {1, 4}};
  for (const auto& step : steps) {
    now += step.advance;
    EXPECT_FALSE(store.key("k").ok());
    EXPECT_EQ(fetches, step.fetches) << "at " << now;
  }
  // Twenty calls 300 s apart each fetch, 4 + 20 = 24, which holds only if the doubled pause never
  // exceeds 300 s.
  for (int i = 0; i < 20; ++i) {
    now += 300;
    (void)store.key("k");
  }
  EXPECT_EQ(fetches, 24) << "the pause stops growing at 5 minutes";
  // Once fetching works again, the next call succeeds with one more fetch, 25 in all.
  failing = false;
  now += 300;
  EXPECT_TRUE(store.key("k").ok());
  EXPECT_EQ(fetches, 25);
}

TEST(KeyStoreTest, RequestsShareTheFetchInProgress) {
  TokenFactory signer;
  std::mutex gate;
  // The test thread holds the gate from here, so the fetch function blocks until it is unlocked.
  std::unique_lock closed(gate);
  std::atomic<int> fetches{0};
  auth::KeyStore store(
      [&]() -> Result<auth::KeySet> {
        ++fetches;
        const std::lock_guard wait(gate);  // held until the test opens it
        return auth::parse_key_set(Json{{"k", signer.certificate_pem()}}.dump(), "max-age=3600");
      },
      [] { return std::int64_t{1000}; });
  std::vector<std::thread> requests;
  std::atomic<int> served{0};
  for (int i = 0; i < 5; ++i) {
    requests.emplace_back([&] { served += store.key("k").ok() ? 1 : 0; });
  }
  while (fetches == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Five requests, one fetch: the others wait for it rather than start their own.
  EXPECT_EQ(fetches, 1);
  closed.unlock();
  for (auto& request : requests) request.join();
  EXPECT_EQ(served, 5);
  EXPECT_EQ(fetches, 1);
}

TEST(KeyStoreTest, ParseRefusesDocumentsWithoutUsableKeys) {
  // Refused in turn: a JSON array instead of an object, a value that is not a certificate, and
  // truncated JSON.
  EXPECT_FALSE(auth::parse_key_set("[]", "").ok());
  EXPECT_FALSE(auth::parse_key_set(R"({"k":"not a certificate"})", "").ok());
  EXPECT_FALSE(auth::parse_key_set("{", "").ok());
}

}  // namespace
}  // namespace kavun::services::testing
