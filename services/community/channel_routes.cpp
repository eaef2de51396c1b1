// Publishing (signed, owner only), the open channel reads, likes and reports.
#include "community/channel_store.hpp"
#include "community/playlist_store.hpp"
#include "community/routes.hpp"
#include "core/http_server.hpp"
#include "core/json_input.hpp"

namespace kavun::services::community {
namespace {

using storage::Access;

// Label passed to guarded() for every handler in this file.
const char* const kModule = "community";

// The reply after publish, unpublish or metadata update: the playlist id and whether its channel
// is now published.
Reply done_reply(const std::string& id, bool published) {
  Json data = Json::object();
  data["id"] = id;
  data["isPublished"] = published;
  return data_reply(std::move(data));
}

// The owner's playlist name, locking the playlist for the rest of the transaction; null
// when the user owns no such playlist.
Result<std::optional<std::string>, SqlError> owned_playlist_name(SqlSession& session,
                                                                 const std::string& uid,
                                                                 const std::string& id) {
  auto owned = touch_owned_playlist(session, uid, id, now_ms());
  if (!owned) return fail(owned.error());
  // A playlist owned by another user gets the same empty result, so callers answer 404 rather than
  // revealing that it exists.
  if (!*owned) return std::optional<std::string>{};
  auto rows = session.query("SELECT name FROM playlists WHERE id = $1", {id});
  if (!rows) return fail(rows.error());
  // A NULL name is read as an empty string.
  return std::optional<std::string>{rows->at(0).at(0).value_or("")};
}

// Publishes the owner's playlist as a channel, or withdraws it, depending on the body's "action".
Reply publish(const Context& context, const std::string& uid, const std::string& id,
              const Json& body) {
  auto action = required_text(body, "action");
  if (!action) return error_reply(400, action.error());
  if (*action != "publish" && *action != "unpublish") {
    return error_reply(400, "Member \"action\" must be \"publish\" or \"unpublish\"");
  }
  const bool publishing = *action == "publish";
  ChannelForm form;
  // Channel fields are parsed only for publishing, so an unpublish body needs nothing beyond
  // "action".
  if (publishing) {
    auto parsed = parse_channel_form(body);
    if (!parsed) return error_reply(400, parsed.error());
    form = std::move(*parsed);
  }
  // Checked after the body is validated, so a malformed body gets 400 before an empty id gets 404.
  if (id.empty()) return error_reply(404, "Playlist not found");
  // The ownership check, which locks the playlist, and the publish or unpublish run in one write
  // transaction, so the name read is the one that gets published.
  return in_transaction(context, Access::write,
                        [&](SqlSession& session) -> Result<Reply, SqlError> {
                          auto name = owned_playlist_name(session, uid, id);
                          if (!name) return fail(name.error());
                          if (!*name) return error_reply(404, "Playlist not found");
                          if (publishing) {
                            // Publishes under the playlist's stored name. The form's fields are
                            // passed along as parsed.
                            auto published = publish_channel(session, id, **name, form, now_ms());
                            if (!published) return fail(published.error());
                          } else if (auto removed = unpublish_channel(session, id); !removed) {
                            return fail(removed.error());
                          }
                          return done_reply(id, publishing);
                        });
}

// Changes a published channel's fields. The name may be left out but not set to an empty string.
Reply update_metadata(const Context& context, const std::string& uid, const std::string& id,
                      const Json& body) {
  auto form = parse_channel_form(body);
  if (!form) return error_reply(400, form.error());
  if (form->name && form->name->empty()) return error_reply(400, "Channel name must not be empty");
  if (id.empty()) return error_reply(404, "Playlist not found");
  return in_transaction(context, Access::write,
                        [&](SqlSession& session) -> Result<Reply, SqlError> {
                          auto name = owned_playlist_name(session, uid, id);
                          if (!name) return fail(name.error());
                          if (!*name) return error_reply(404, "Playlist not found");
                          auto updated = update_channel(session, id, *form, now_ms());
                          if (!updated) return fail(updated.error());
                          // update_channel reports false when the playlist has no published
                          // channel, which is answered with 409.
                          if (!*updated) return error_reply(409, "Playlist is not published");
                          // Always reports published, because the update only succeeds on a
                          // published channel.
                          return done_reply(id, true);
                        });
}

// Registers POST (publish or unpublish) and PATCH (metadata) on the same path. Each pass of the
// loop builds a handler that captures its own patch flag.
void publish_routes(http::Router& server, const Context& context) {
  const char* const pattern = "/api/music/publish/([^/]+)";
  for (const bool patch : {false, true}) {
    auto handler = guarded(kModule, [context, patch](const http::Request& request) {
      // signed_body gives the caller's uid and parsed body, or a ready error reply that is
      // returned as is.
      auto caller = signed_body(context, request);
      if (!caller) return caller.error();
      const std::string id = id_from_path(request.matches[1]);
      return patch ? update_metadata(context, caller->uid, id, caller->body)
                   : publish(context, caller->uid, id, caller->body);
    });
    if (patch) {
      // signed_head(context) is attached through check_before_body, the same way for both methods
      // and for the like and report routes.
      server.Patch(pattern, handler).check_before_body(signed_head(context));
    } else {
      server.Post(pattern, handler).check_before_body(signed_head(context));
    }
  }
}

// Lists public channels without requiring a sign-in. userId is taken as given, and is empty when
// the query leaves it out.
void public_channels_route(http::Router& server, const Context& context) {
  server.Get("/api/music/public-channels",
             guarded(kModule, [context](const http::Request& request) {
               const std::string viewer = request.get_param_value("userId");
               return in_transaction(context, Access::read,
                                     [&](SqlSession& session) -> Result<Reply, SqlError> {
                                       auto list = public_channels(session, viewer);
                                       if (!list) return fail(list.error());
                                       return data_reply(std::move(*list));
                                     });
             }));
}

void stats_route(http::Router& server, const Context& context) {
  server.Get("/api/music/channel-stats", guarded(kModule, [context](const http::Request& request) {
               // The ids list is parsed before any transaction, so a malformed list costs no
               // database work.
               auto keys = parse_id_list(request.get_param_value("ids"));
               if (!keys) return error_reply(400, keys.error());
               const std::string viewer = request.get_param_value("userId");
               return in_transaction(context, Access::read,
                                     [&](SqlSession& session) -> Result<Reply, SqlError> {
                                       auto stats = channel_stats(session, *keys, viewer);
                                       if (!stats) return fail(stats.error());
                                       return data_reply(std::move(*stats));
                                     });
             }));
}

// Sets or clears the caller's like on a channel. The key and the like action are both parsed
// before the write transaction starts.
void like_route(http::Router& server, const Context& context) {
  server
      .Post("/api/music/channel-like",
            guarded(kModule,
                    [context](const http::Request& request) {
                      auto caller = signed_body(context, request);
                      if (!caller) return caller.error();
                      auto key = parse_channel_key(caller->body, "channelId");
                      if (!key) return error_reply(400, key.error());
                      auto like = parse_like_action(caller->body);
                      if (!like) return error_reply(400, like.error());
                      return in_transaction(
                          context, Access::write,
                          [&](SqlSession& session) -> Result<Reply, SqlError> {
                            auto state = set_like(session, *key, caller->uid, *like, now_ms());
                            if (!state) return fail(state.error());
                            // Unlike most replies here, this one is not wrapped by data_reply.
                            return plain_reply(
                                std::move(*state));  // the like state itself, not wrapped
                          });
                    }))
      .check_before_body(signed_head(context));
}

// Stores a signed user's report and answers 201 with the new report's id.
void report_route(http::Router& server, const Context& context) {
  server
      .Post("/api/music/report-channel",
            guarded(kModule,
                    [context](const http::Request& request) {
                      auto caller = signed_body(context, request);
                      if (!caller) return caller.error();
                      auto report = parse_report(caller->body);
                      if (!report) return error_reply(400, report.error());
                      return in_transaction(context, Access::write,
                                            [&](SqlSession& session) -> Result<Reply, SqlError> {
                                              auto id = add_report(session, caller->uid, *report,
                                                                   now_ms());
                                              if (!id) return fail(id.error());
                                              Json data = Json::object();
                                              data["id"] = *id;
                                              return data_reply(std::move(data), 201);
                                            });
                    }))
      .check_before_body(signed_head(context));
}

// Gives a channel's tracks to anyone. A null result from channel_tracks means there is no such
// channel.
void channel_tracks_route(http::Router& server, const Context& context) {
  server.Get("/api/music/channel-tracks/([^/]+)",
             guarded(kModule, [context](const http::Request& request) {
               const std::string id = id_from_path(request.matches[1]);
               if (id.empty()) return error_reply(404, "Channel not found");
               return in_transaction(
                   context, Access::read, [&](SqlSession& session) -> Result<Reply, SqlError> {
                     auto channel = channel_tracks(session, id);
                     if (!channel) return fail(channel.error());
                     if (channel->is_null()) return error_reply(404, "Channel not found");
                     return plain_reply(std::move(*channel));  // `tracks` at the top level
                   });
             }));
}

}  // namespace

// Registers every route in this file on server. Each handler lambda captures context by value.
void add_channel_routes(http::Router& server, const Context& context) {
  publish_routes(server, context);
  public_channels_route(server, context);
  stats_route(server, context);
  like_route(server, context);
  report_route(server, context);
  channel_tracks_route(server, context);
}

}  // namespace kavun::services::community
