#pragma once
// A cpp-httplib server on 127.0.0.1 with an OS-chosen port, serving on its own thread until
// the value goes out of scope. `routes` registers the handlers before it starts.
#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

namespace kavun::testing {

class LocalHttpServer {
 public:
  explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace kavun::testing
