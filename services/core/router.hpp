#pragma once
// The route table: each route is a method, a path pattern (a regular expression matched
// against the whole decoded path, its groups handed to the handler) and what the server needs
// to know before the body is read: the largest body the route takes and, for signed routes, a
// check of the headers alone. The table is filled before the server starts and read-only after.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "core/http_message.hpp"

namespace kavun::services::http {

using Handler = std::function<void(const Request&, Response&)>;
// Looks at the request line and headers (no body yet); a response refuses the request before
// its body is read, nothing lets it go on.
using HeadCheck = std::function<std::optional<Response>(const Request&)>;
// Makes the sink a route's body streams into, after the head's checks; a response refuses the
// request before its body is read.
using SinkMaker = std::function<std::variant<std::shared_ptr<BodySink>, Response>(const Request&)>;

struct Route {
  std::string method;
  std::string pattern;
  std::regex expression;
  Handler handler;
  std::optional<std::size_t> body_limit;  // none: the server's general limit
  HeadCheck before_body;
  SinkMaker make_sink;  // none: the body is read whole into the request

  // Lets this route take bodies up to `bytes`.
  Route& limit_body(std::size_t bytes) {
    body_limit = bytes;
    return *this;
  }
  Route& check_before_body(HeadCheck check) {
    before_body = std::move(check);
    return *this;
  }
  Route& stream_body(SinkMaker maker) {
    make_sink = std::move(maker);
    return *this;
  }
};

struct RouteMatch {
  const Route* route = nullptr;  // null: no route for this method and path
  std::vector<std::string> groups;
};

class Router {
 public:
  Route& Get(const std::string& pattern, Handler handler) { return add("GET", pattern, handler); }
  Route& Post(const std::string& pattern, Handler handler) { return add("POST", pattern, handler); }
  Route& Patch(const std::string& pattern, Handler handler) {
    return add("PATCH", pattern, handler);
  }
  Route& Delete(const std::string& pattern, Handler handler) {
    return add("DELETE", pattern, handler);
  }
  Route& Options(const std::string& pattern, Handler handler) {
    return add("OPTIONS", pattern, handler);
  }

  // The first route of `method` whose pattern matches the whole path; HEAD finds GET routes.
  RouteMatch find(const std::string& method, const std::string& path) const;
  // The largest body any route takes (at least `general`).
  std::size_t largest_body(std::size_t general) const;

 private:
  Route& add(const std::string& method, const std::string& pattern, Handler handler);

  // Stable addresses: routes hand out references to themselves while the table grows.
  std::vector<std::unique_ptr<Route>> routes_;
};

}  // namespace kavun::services::http
