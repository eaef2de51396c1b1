// Playlist operations: all signed, all limited to the signed-in user's own playlists.
#include "community/playlist_store.hpp"
#include "community/routes.hpp"
#include "core/http_server.hpp"
#include "core/json_input.hpp"

namespace kavun::services::community {
namespace {

using storage::Access;

const char* const kModule = "community";

// The one reply for an empty id, a failed delete, and touch_owned_playlist answering false.
Reply playlist_not_found() { return error_reply(404, "Playlist not found"); }

// Runs change() on the user's playlist inside one transaction and answers the playlist as
// it is afterwards. change() gives the refusal reply, if any.
using Change = std::function<Result<std::optional<Reply>, SqlError>(SqlSession&)>;
Reply change_playlist(const Context& context, const std::string& uid, const std::string& id,
                      const Change& change) {
  // An empty id is refused before any transaction opens.
  if (id.empty()) return playlist_not_found();
  return in_transaction(context, Access::write,
                        [&](SqlSession& session) -> Result<Reply, SqlError> {
                          // Ownership is settled first, so change() runs only on a playlist that
                          // touch_owned_playlist accepted for this uid.
                          auto owned = touch_owned_playlist(session, uid, id, now_ms());
                          if (!owned) return fail(owned.error());
                          if (!*owned) return playlist_not_found();
                          auto refused = change(session);
                          if (!refused) return fail(refused.error());
                          // A refusal from change() is returned as it is. Its status of 400 or
                          // more makes in_transaction roll back the touch as well.
                          if (*refused) return std::move(**refused);
                          // The playlist is reloaded after change(), so the reply shows it with
                          // the change applied.
                          auto playlist = load_playlist(session, id);
                          if (!playlist) return fail(playlist.error());
                          return data_reply(std::move(*playlist));
                        });
}

void list_route(http::Router& server, const Context& context) {
  server.Get("/api/music/playlists", guarded(kModule, [context](const http::Request& request) {
               auto uid = signed_in_user(context, request);
               // The refusing reply from signed_in_user is returned unchanged.
               if (!uid) return uid.error();
               // Read access: listing writes nothing.
               return in_transaction(context, Access::read,
                                     [&](SqlSession& session) -> Result<Reply, SqlError> {
                                       auto list = list_playlists(session, *uid);
                                       if (!list) return fail(list.error());
                                       return data_reply(std::move(*list));
                                     });
             }));
}

void create_route(http::Router& server, const Context& context) {
  // signed_head refuses an unsigned request from its headers alone; signed_body then checks the
  // token again along with the body.
  server
      .Post("/api/music/playlists",
            guarded(kModule,
                    [context](const http::Request& request) {
                      auto input = signed_body(context, request);
                      if (!input) return input.error();
                      auto name = parse_playlist_name(input->body);
                      if (!name) return error_reply(400, name.error());
                      // Validation ends before the transaction opens, so a bad name never touches
                      // storage.
                      return in_transaction(context, Access::write,
                                            [&](SqlSession& session) -> Result<Reply, SqlError> {
                                              auto created = create_playlist(session, input->uid,
                                                                             *name, now_ms());
                                              if (!created) return fail(created.error());
                                              // 201 marks a created playlist; the body is whatever
                                              // create_playlist returned.
                                              return data_reply(std::move(*created), 201);
                                            });
                    }))
      .check_before_body(signed_head(context));
}

void delete_route(http::Router& server, const Context& context) {
  server.Delete("/api/music/playlists/([^/]+)",
                guarded(kModule, [context](const http::Request& request) {
                  auto uid = signed_in_user(context, request);
                  if (!uid) return uid.error();
                  const std::string id = id_from_path(request.matches[1]);
                  // Deleting does not go through change_playlist, so it needs its own empty-id
                  // check. delete_playlist is given the uid, and its false answer becomes 404.
                  if (id.empty()) return playlist_not_found();
                  return in_transaction(context, Access::write,
                                        [&](SqlSession& session) -> Result<Reply, SqlError> {
                                          auto deleted = delete_playlist(session, *uid, id);
                                          if (!deleted) return fail(deleted.error());
                                          if (!*deleted) return playlist_not_found();
                                          Json data = Json::object();
                                          data["id"] = id;
                                          data["deleted"] = true;
                                          return data_reply(std::move(data));
                                        });
                }));
}

void add_track_route(http::Router& server, const Context& context) {
  server
      .Post("/api/music/playlists/([^/]+)/tracks",
            guarded(kModule,
                    [context](const http::Request& request) {
                      auto input = signed_body(context, request);
                      if (!input) return input.error();
                      auto track = parse_track(input->body);
                      if (!track) return error_reply(400, track.error());
                      // The path id is taken twice from the same match: once for change_playlist's
                      // ownership check and once inside for add_track, so both name the same
                      // playlist.
                      return change_playlist(
                          context, input->uid, id_from_path(request.matches[1]),
                          [&](SqlSession& session) -> Result<std::optional<Reply>, SqlError> {
                            auto added =
                                add_track(session, id_from_path(request.matches[1]), *track);
                            if (!added) return fail(added.error());
                            // An empty optional means no refusal, so change_playlist goes on to
                            // reload and return the playlist.
                            return std::optional<Reply>{};
                          });
                    }))
      .check_before_body(signed_head(context));
}

void track_routes(http::Router& server, const Context& context) {
  // The second group, (.+), also matches slashes, so a track id may contain them; it is used as
  // captured, without id_from_path.
  const char* const pattern = "/api/music/playlists/([^/]+)/tracks/(.+)";
  // Delete carries no body, so it gets no check_before_body; the Patch below does.
  server.Delete(pattern, guarded(kModule, [context](const http::Request& request) {
                  auto uid = signed_in_user(context, request);
                  if (!uid) return uid.error();
                  const std::string id = id_from_path(request.matches[1]);
                  const std::string track_id = request.matches[2];
                  return change_playlist(
                      context, *uid, id,
                      [&](SqlSession& session) -> Result<std::optional<Reply>, SqlError> {
                        auto removed = remove_track(session, id, track_id);
                        if (!removed) return fail(removed.error());
                        // A missing track is a refusal, so change_playlist rolls back the playlist
                        // touch along with it.
                        if (!*removed) return std::optional{error_reply(404, "Track not found")};
                        return std::optional<Reply>{};
                      });
                }));
  server
      .Patch(pattern,
             guarded(kModule,
                     [context](const http::Request& request) {
                       auto input = signed_body(context, request);
                       if (!input) return input.error();
                       // Sign-in and then the title are checked before any storage work.
                       auto title = parse_track_title(input->body);
                       if (!title) return error_reply(400, title.error());
                       const std::string id = id_from_path(request.matches[1]);
                       const std::string track_id = request.matches[2];
                       return change_playlist(
                           context, input->uid, id,
                           [&](SqlSession& session) -> Result<std::optional<Reply>, SqlError> {
                             auto renamed = rename_track(session, id, track_id, *title);
                             if (!renamed) return fail(renamed.error());
                             if (!*renamed)
                               return std::optional{error_reply(404, "Track not found")};
                             return std::optional<Reply>{};
                           });
                     }))
      .check_before_body(signed_head(context));
}

}  // namespace

// Registers every playlist route on server; each handler keeps its own copy of context.
void add_playlist_routes(http::Router& server, const Context& context) {
  list_route(server, context);
  create_route(server, context);
  delete_route(server, context);
  add_track_route(server, context);
  track_routes(server, context);
}

}  // namespace kavun::services::community
