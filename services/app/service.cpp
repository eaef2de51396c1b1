#include "app/service.hpp"

#include "auth/key_store.hpp"
#include "auth/token_verifier.hpp"
#include "community/routes.hpp"

namespace kavun::services {

Result<std::unique_ptr<Service>> Service::create(const Settings& settings) {
  std::unique_ptr<Service> service(new Service());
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
  community::add_routes(service->http_->routes(),
                        community::Context{service->database_, std::move(verifier)});
  // Further APIs add their routes here, each from its own folder.
  return service;
}

}  // namespace kavun::services
