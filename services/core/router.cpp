/*
 * Keeps routes in the order they were added and matches them one by one. add compiles each pattern
 * once, and find returns the first route whose method matches and whose regex matches the whole
 * path, together with its capture groups. largest_body gives the biggest body any route accepts.
 */
#include "core/router.hpp"

#include <algorithm>

namespace kavun::services::http {

Route& Router::add(const std::string& method, const std::string& pattern, Handler handler) {
  auto route = std::make_unique<Route>();
  route->method = method;
  route->pattern = pattern;
  route->expression = std::regex(pattern);
  route->handler = std::move(handler);
  routes_.push_back(std::move(route));
  return *routes_.back();
}

RouteMatch Router::find(const std::string& method, const std::string& path) const {
  // A HEAD request looks for GET routes.
  const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
  for (const auto& route : routes_) {
    if (route->method != wanted) continue;
    std::smatch match;
    if (!std::regex_match(path, match, route->expression)) continue;
    RouteMatch found{route.get(), {}};
    // groups[0] is the whole path, and the pattern's captures follow from index 1.
    for (const auto& group : match) found.groups.push_back(group.str());
    return found;
  }
  return {};
}

std::size_t Router::largest_body(std::size_t general) const {
  std::size_t largest = general;
  // A route without its own limit counts as 0 here, so `general` stays the floor.
  for (const auto& route : routes_) largest = std::max(largest, route->body_limit.value_or(0));
  return largest;
}

}  // namespace kavun::services::http
