// Sign-in through the HTTP front: emulator mode is an explicit setting.
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

class SignIn : public ApiTest {
 protected:
  void SetUp() override {}  // each test starts the service with its own options
};

TEST_P(SignIn, UnsignedTokensAreRefusedOutsideEmulatorMode) {
  start(ServiceHarness::Options{});
  if (IsSkipped()) return;
  const auto answer =
      service().get("/api/music/playlists", TokenFactory::unsigned_token(good_claims("emu-user")));
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.body["error"], "Invalid ID token: unsigned token");
  const auto expired = service().get("/api/music/playlists", service().tokens().signed_token([] {
    auto claims = good_claims("u");
    claims["exp"] = now_seconds() - 10;
    return claims;
  }()));
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.body["error"], "Invalid ID token: expired");
}

TEST_P(SignIn, EmulatorModeServesUnsignedTokensUsers) {
  ServiceHarness::Options options;
  options.emulator = true;
  start(options);
  if (IsSkipped()) return;
  const auto token = TokenFactory::unsigned_token(good_claims("emu-user"));
  const auto created = service().post("/api/music/playlists", {{"name", "Emu"}}, token);
  EXPECT_EQ(created.status, 201) << created.text;
  EXPECT_EQ(service().get("/api/music/playlists", token).body["data"].size(), 1U);
}

KAVUN_ON_BOTH_BACKENDS(SignIn);

}  // namespace
}  // namespace kavun::services::testing
