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
  if (!running()) return;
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
  if (!running()) return;
  const auto token = TokenFactory::unsigned_token(good_claims("emu-user"));
  const auto created = service().post("/api/music/playlists", {{"name", "Emu"}}, token);
  EXPECT_EQ(created.status, 201) << created.text;
  EXPECT_EQ(service().get("/api/music/playlists", token).body["data"].size(), 1U);
}

KAVUN_ON_BOTH_BACKENDS(SignIn);

// Unsigned tokens pass for any user in emulator mode, so the program only starts in it when
// no other machine can reach it.
TEST(EmulatorMode, StartsOnlyOnALoopbackAddress) {
  const TempFolder folder;
  const struct {
    const char* host;
    bool starts;
  } cases[] = {
      {"127.0.0.1", true},  {"127.0.0.2", true},    {"::1", true},
      {"localhost", true},  {"0.0.0.0", false},     {"::", false},
      {"192.0.2.7", false}, {"127.example", false}, {"::ffff:10.0.0.1", false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.host);
    Settings settings;
    settings.listen_host = item.host;
    settings.listen_port = 0;
    settings.auth_emulator = true;
    settings.database = (folder.path() / "services.sqlite3").string();
    settings.media_dir = (folder.path() / "media").string();
    auto service = Service::create(settings);
    EXPECT_EQ(service.ok(), item.starts);
    if (!item.starts && !service) {
      EXPECT_EQ(service.error(), "Auth emulator mode needs a loopback listen address");
    }
  }
}

}  // namespace
}  // namespace kavun::services::testing
