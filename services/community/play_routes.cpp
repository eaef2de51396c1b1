// Play counts: open to everybody, never signed.
#include "community/channel_store.hpp"
#include "community/routes.hpp"
#include "core/client_address.hpp"
#include "core/http_server.hpp"
#include "core/json_input.hpp"

namespace kavun::services::community {
namespace {

using storage::Access;

const char* const kModule = "community";

void played_route(httplib::Server& server, const Context& context) {
  server.Post(
      "/api/music/track-played", guarded(kModule, [context](const httplib::Request& request) {
        if (!context.played_limiter->take(client_address(request, context.client_address_header))) {
          return error_reply(429, "Too many play reports from this address");
        }
        auto body = parse_json_object(request.body);
        if (!body) return error_reply(400, body.error());
        auto track_id = parse_played_track_id(*body);
        if (!track_id) return error_reply(400, track_id.error());
        return in_transaction(context, Access::write,
                              [&](SqlSession& session) -> Result<Reply, SqlError> {
                                auto plays = count_play(session, *track_id);
                                if (!plays) return fail(plays.error());
                                Json data = Json::object();
                                data["trackId"] = *track_id;
                                data["plays"] = *plays;
                                return data_reply(std::move(data));
                              });
      }));
}

void plays_route(httplib::Server& server, const Context& context) {
  server.Get("/api/music/track-plays", guarded(kModule, [context](const httplib::Request& request) {
               auto ids = parse_id_list(request.get_param_value("ids"));
               if (!ids) return error_reply(400, ids.error());
               return in_transaction(context, Access::read,
                                     [&](SqlSession& session) -> Result<Reply, SqlError> {
                                       auto plays = track_plays(session, *ids);
                                       if (!plays) return fail(plays.error());
                                       return data_reply(std::move(*plays));
                                     });
             }));
}

}  // namespace

void add_play_routes(httplib::Server& server, const Context& context) {
  played_route(server, context);
  plays_route(server, context);
}

}  // namespace kavun::services::community
