#pragma once
// The whole program as one object: settings in, the storage opened and migrated, the token
// check set up, every API's routes on one HTTP server. main() and the tests build it the
// same way.
#include <memory>

#include "common/result.hpp"
#include "core/http_server.hpp"
#include "core/settings.hpp"
#include "storage/database.hpp"

namespace kavun::services {

class Service {
 public:
  static Result<std::unique_ptr<Service>> create(const Settings& settings);

  // Binds the listening socket and gives the port (useful with port 0).
  Result<int> bind() { return http_->bind(); }
  void run() { http_->run(); }
  void stop() { http_->stop(); }

  storage::Database& database() { return *database_; }

 private:
  Service() = default;

  std::shared_ptr<storage::Database> database_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace kavun::services
