#include "app/service.hpp"

#include "auth/key_store.hpp"
#include "auth/token_verifier.hpp"
#include "common/loopback.hpp"
#include "community/routes.hpp"
#include "devauth/dev_sign_in.hpp"
#include "media/media_routes.hpp"
#include "media/open_store.hpp"
#include "music/routes.hpp"

namespace kavun::services {
namespace {

// A Unix socket is only reachable from this machine, like a loopback address.
bool is_local_listen(const Settings& settings) {
  return !settings.listen_unix_path.empty() || is_loopback_host(settings.listen_host);
}

// The music API, the media folder and, in a development set-up, the sign-in stand-ins.
Status<> add_music_and_media(HttpServer& http, const Settings& settings,
                             const std::shared_ptr<storage::Database>& database,
                             const std::shared_ptr<auth::TokenVerifier>& verifier) {
  music::TrendingSeed seed;
  if (!settings.trending_file.empty()) {
    auto loaded = music::load_trending_file(settings.trending_file);
    if (!loaded) return fail("trending file: " + loaded.error());
    seed = std::move(*loaded);
  }
  std::shared_ptr<music::YouTubeApi> youtube;
  if (!settings.youtube_api_key.empty()) {
    auto api = music::YouTubeApi::create(settings.youtube_api_base, settings.youtube_api_key);
    if (!api) return fail(api.error());
    youtube = std::move(*api);
  }
  auto store = media::open_media_store(settings);
  if (!store) return fail("media store: " + store.error());
  music::add_routes(
      http, music::Context{verifier, std::make_shared<music::OfflineIndex>(database, seed), youtube,
                           *store, settings.media_base_url, settings.upload_max_bytes, database,
                           settings.upload_quota_bytes});
  media::add_routes(http.routes(), settings.media_dir,
                    media::uploads_elsewhere(settings) ? *store : nullptr);
  if (settings.dev_sign_in) {
    // The stand-ins hand out sign-ins without a password: only to this machine (checked
    // again on the socket actually bound, in Service::bind()).
    if (!is_local_listen(settings)) {
      return fail("development sign-in needs a loopback listen address");
    }
    devauth::add_routes(http.routes(), std::make_shared<devauth::DevSignIn>());
  }
  return Done{};
}

}  // namespace

Result<std::unique_ptr<Service>> Service::create(const Settings& settings) {
  // Emulator mode takes unsigned tokens for any user: only this machine may send them.
  if (settings.auth_emulator && !is_local_listen(settings)) {
    return fail("Auth emulator mode needs a loopback listen address");
  }
  std::unique_ptr<Service> service(new Service());
  service->local_only_ = settings.auth_emulator || settings.dev_sign_in;
  // One connection per worker: a request never waits for a connection while a worker idles.
  auto database = storage::open_database(settings.database, settings.workers);
  if (!database) return fail("database: " + database.error());
  service->database_ = std::move(*database);
  auto http = HttpServer::create(settings);
  if (!http) return fail(http.error());
  service->http_ = std::move(*http);

  auto verifier = auth::TokenVerifier::create(
      auth::VerifierSettings{settings.firebase_project, settings.auth_emulator},
      auth::KeyStore::from_url(settings.firebase_keys_url));
  community::add_routes(
      service->http_->routes(),
      community::Context{service->database_, verifier,
                         std::make_shared<RateLimiter>(settings.played_per_minute),
                         settings.client_address_header});
  // Further APIs add their routes here, each from its own folder.
  if (auto added = add_music_and_media(*service->http_, settings, service->database_, verifier);
      !added) {
    return fail(added.error());
  }
  return service;
}

Result<int> Service::bind() {
  auto port = http_->bind();
  if (!port) return port;
  // A socket handed over by the service manager may be anything: check what was bound.
  if (local_only_ && !http_->local_only()) {
    return fail("Auth emulator mode and development sign-in need a loopback listen address");
  }
  return port;
}

}  // namespace kavun::services
