// Play counts: open to everybody, never signed.
#include <strings.h>

#include "community/channel_store.hpp"
#include "community/routes.hpp"
#include "core/client_address.hpp"
#include "core/http_server.hpp"
#include "core/json_input.hpp"

namespace kavun::services::community {
namespace {

using storage::Access;

const char* const kModule = "community";

// Play reports must say they are JSON. A page on any origin may send a form or plain text
// cross-origin without asking first, but not JSON: so other pages cannot spend this
// address's allowance. Checked before the body is read or the report counted.
std::optional<http::Response> json_only(const http::Request& request) {
  const auto type = request.get_header_value("Content-Type");
  // Parameters after ';' are dropped and the rest is trimmed and compared case-insensitively, so
  // application/json; charset=utf-8 passes. Without a ';', find gives npos and the whole value is
  // used.
  const auto media_type = trim(type.substr(0, type.find(';')));
  if (strcasecmp(media_type.c_str(), "application/json") == 0) return std::nullopt;
  return response_of(error_reply(415, "Content-Type must be application/json"));
}

void played_route(http::Router& server, const Context& context) {
  // json_only runs before the body is read, so a wrong Content-Type is refused with 415 before the
  // limiter is touched.
  server
      .Post("/api/music/track-played",
            guarded(kModule,
                    [context](const http::Request& request) {
                      // The allowance is spent before the body is parsed, so malformed reports
                      // also count against the address.
                      if (!context.played_limiter->take(
                              client_address(request, context.client_address_header))) {
                        return error_reply(429, "Too many play reports from this address");
                      }
                      auto body = parse_json_object(request.body);
                      if (!body) return error_reply(400, body.error());
                      auto track_id = parse_played_track_id(*body);
                      if (!track_id) return error_reply(400, track_id.error());
                      // The inner lambda captures by reference; in_transaction runs it before
                      // returning, while request and track_id are still alive.
                      return in_transaction(context, Access::write,
                                            [&](SqlSession& session) -> Result<Reply, SqlError> {
                                              auto plays = count_play(session, *track_id);
                                              if (!plays) return fail(plays.error());
                                              Json data = Json::object();
                                              data["trackId"] = *track_id;
                                              data["plays"] = *plays;
                                              return data_reply(std::move(data));
                                            });
                    }))
      .check_before_body(json_only);
}

void plays_route(http::Router& server, const Context& context) {
  server.Get("/api/music/track-plays", guarded(kModule, [context](const http::Request& request) {
               // No limiter or sign-in here: reading counts is open, and the ids come from the
               // query string.
               auto ids = parse_id_list(request.get_param_value("ids"));
               if (!ids) return error_reply(400, ids.error());
               // Read access, since track_plays only selects.
               return in_transaction(context, Access::read,
                                     [&](SqlSession& session) -> Result<Reply, SqlError> {
                                       auto plays = track_plays(session, *ids);
                                       if (!plays) return fail(plays.error());
                                       return data_reply(std::move(*plays));
                                     });
             }));
}

}  // namespace

void add_play_routes(http::Router& server, const Context& context) {
  played_route(server, context);
  plays_route(server, context);
}

}  // namespace kavun::services::community
