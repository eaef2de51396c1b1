/*
 * Builds the JSON replies and writes them into HTTP responses. data_reply wraps a value as
 * {"data": …} and error_reply gives {"error": text}, while error_for_path picks a {"detail": text}
 * body for the music API's paths. write_reply serializes the body as the response's content.
 */
#include "core/reply.hpp"

namespace kavun::services {

Reply data_reply(Json data, int status) {
  Json body = Json::object();
  body["data"] = std::move(data);
  return Reply{status, std::move(body)};
}

Reply plain_reply(Json body, int status) { return Reply{status, std::move(body)}; }

Reply error_reply(int status, const std::string& text) {
  Json body = Json::object();
  body["error"] = text;
  return Reply{status, std::move(body)};
}

Reply error_for_path(const std::string& path, int status, const std::string& text) {
  // rfind at position 0 only tests a prefix: "/api/v1/tracks" gets {"detail": …}, but "/api/v1"
  // without its trailing slash gets {"error": …}.
  if (path.rfind("/api/v1/", 0) == 0) return plain_reply(Json{{"detail", text}}, status);
  return error_reply(status, text);
}

http::Response response_of(const Reply& reply) {
  http::Response response;
  write_reply(response, reply);
  return response;
}

void write_reply(http::Response& response, const Reply& reply) {
  // The body is dumped with indent -1, so it goes out on one line with no added whitespace.
  response.status = reply.status;
  // Invalid UTF-8 inside stored texts is replaced rather than failing the whole reply.
  response.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace),
                       "application/json; charset=utf-8");
}

}  // namespace kavun::services
