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

  // Binds the listening socket and gives the TCP port (useful with port 0; 0 for a Unix
  // socket). Refuses a socket others can reach when a development mode is on.
  Result<int> bind();
  const std::string& listening_on() const { return http_->listening_on(); }
  void run() { http_->run(); }
  void stop() { http_->stop(); }

  storage::Database& database() { return *database_; }

 private:
  Service() = default;

  std::shared_ptr<storage::Database> database_;
  std::unique_ptr<HttpServer> http_;
  bool local_only_ = false;  // a development mode is on: serve this machine only
};

}  // namespace kavun::services
