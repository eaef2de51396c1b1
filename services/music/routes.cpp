#include "music/routes.hpp"

#include <charconv>
#include <optional>

#include "auth/bearer_user.hpp"
#include "common/base64.hpp"
#include "common/logging.hpp"
#include "core/clock.hpp"
#include "core/json_input.hpp"
#include "music/track_address.hpp"
#include "music/upload_quota.hpp"
#include "music/upload_store.hpp"

namespace kavun::services::music {
namespace {

constexpr const char* kModule = "music";

Reply detail_reply(int status, const std::string& text) {
  return plain_reply(Json{{"detail", text}}, status);
}

Result<std::string, Reply> signed_in_user(const Context& context, const http::Request& request) {
  auto uid = auth::bearer_user(*context.verifier, request.get_header_value("Authorization"));
  if (!uid) return fail(detail_reply(uid.error().status, uid.error().text));
  return std::move(*uid);
}

// A whole-number query parameter within [low, high]; the fallback when absent.
Result<std::size_t, Reply> count_param(const http::Request& request, const char* name,
                                       std::size_t fallback, std::size_t low, std::size_t high) {
  if (!request.has_param(name)) return fallback;
  const auto text = request.get_param_value(name);
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return fail(detail_reply(400, std::string(name) + " must be a whole number from " +
                                      std::to_string(low) + " to " + std::to_string(high)));
  }
  return value;
}

Reply search(const Context& context, const http::Request& request) {
  auto user = signed_in_user(context, request);
  if (!user) return user.error();
  const auto query = trim(request.get_param_value("q"));
  if (query.empty()) return detail_reply(400, "Query q is empty");
  if (character_count(query) > 200) return detail_reply(400, "Query q is too long");
  auto limit = count_param(request, "limit", 10, 1, 50);
  if (!limit) return limit.error();
  auto results = context.youtube ? context.youtube->search(query, *limit)
                                 : context.offline->search(query, *limit);
  if (!results) {
    logging::module(kModule)->error("search failed: {}", results.error());
    return detail_reply(502, "Search failed: " + results.error());
  }
  return plain_reply(std::move(*results));
}

Reply trending(const Context& context, const http::Request& request) {
  const auto language = request.has_param("lang") ? request.get_param_value("lang") : "vi";
  if (language != "vi" && language != "en") return detail_reply(400, "lang must be vi or en");
  auto limit = count_param(request, "limit", 30, 1, 50);
  if (!limit) return limit.error();
  auto offset = count_param(request, "offset", 0, 0, 100000);
  if (!offset) return offset.error();
  auto page = context.youtube ? context.youtube->trending(language, *limit, *offset)
                              : context.offline->trending(language, *limit, *offset);
  if (!page) {
    logging::module(kModule)->error("trending failed: {}", page.error());
    return detail_reply(502, "Trending list unavailable: " + page.error());
  }
  Json reply = std::move(*page);
  reply["lang"] = language;
  reply["limit"] = *limit;
  reply["offset"] = *offset;
  reply["source"] = context.youtube ? "youtube" : "offline";
  return plain_reply(std::move(reply));
}

Reply quota_exceeded(const Context& context, std::int64_t used, std::size_t size) {
  return detail_reply(413, "Upload quota exceeded: this account stores " + std::to_string(used) +
                               " of its " + std::to_string(context.upload_quota_bytes) +
                               " bytes, and the file has " + std::to_string(size) + " bytes");
}

std::string public_url(const Context& context, const StoredUpload& stored) {
  return context.media_base_url + "/" + stored.relative_path;
}

Reply stored_reply(const Context& context, const StoredUpload& stored, std::size_t size) {
  Json reply = Json::object();
  reply["public_url"] = public_url(context, stored);
  reply["sha256"] = stored.sha256;
  reply["size"] = size;
  reply["content_type"] = stored.content_type;
  return plain_reply(std::move(reply));
}

// Charges the file to the user's quota, writes it and sets its public address on the track it
// was uploaded for, in one transaction: a refused charge or a failed write leaves neither the
// file's record, the charge nor a changed track behind.
Reply store_within_quota(const Context& context, const std::string& uid,
                         const StoredUpload& prepared, const std::string& bytes,
                         const std::optional<std::string>& source_track_id) {
  using storage::Outcome;
  Reply reply;
  auto done = context.database->transact(
      storage::Access::write,
      [&](storage::SqlSession& session) -> Result<Outcome, storage::SqlError> {
        const auto size = static_cast<std::int64_t>(bytes.size());
        auto charge =
            charge_upload(session, uid, prepared.sha256, size,
                          static_cast<std::int64_t>(context.upload_quota_bytes), now_ms());
        if (!charge) return fail(charge.error());
        if (!charge->accepted) {
          reply = quota_exceeded(context, charge->used, bytes.size());
          return Outcome::rollback;
        }
        if (auto written = write_upload(*context.store, prepared, bytes); !written) {
          logging::module(kModule)->error("upload storage failed: {}", written.error().text);
          reply = detail_reply(500, "The file could not be stored");
          return Outcome::rollback;
        }
        if (source_track_id) {
          auto placed = set_track_address(session, uid, *source_track_id,
                                          public_url(context, prepared), now_ms());
          if (!placed) return fail(placed.error());
        }
        reply = stored_reply(context, prepared, bytes.size());
        return Outcome::commit;
      });
  if (!done) {
    logging::module(kModule)->error("upload record failed: {}", done.error());
    return detail_reply(500, "The file could not be stored");
  }
  if (reply.status == 200) {
    logging::module(kModule)->info("stored upload {} ({} bytes)", prepared.relative_path,
                                   bytes.size());
  }
  return reply;
}

Reply upload(const Context& context, const http::Request& request) {
  auto user = signed_in_user(context, request);
  if (!user) return user.error();
  auto body = parse_json_object(request.body);
  if (!body) return detail_reply(400, body.error());
  auto encoded = required_text(*body, "audio_base64");
  if (!encoded) return detail_reply(400, encoded.error());
  auto filename = required_text(*body, "filename");
  if (!filename) return detail_reply(400, filename.error());
  auto source_track_id = optional_text(*body, "source_track_id");
  if (!source_track_id) return detail_reply(400, source_track_id.error());
  // An empty id is what the page sends for an upload made for no track.
  if (*source_track_id && (*source_track_id)->empty()) source_track_id->reset();
  // The file may only be as large as the setting allows; checked on the encoded length
  // first, so an oversized file is refused before it is decoded.
  if (encoded->size() / 4 * 3 > context.upload_max_bytes + 2) {
    return detail_reply(413, "The file is larger than the upload limit of " +
                                 std::to_string(context.upload_max_bytes) + " bytes");
  }
  const auto bytes = kavun::base64_decode(*encoded);
  if (!bytes) return detail_reply(400, "audio_base64 is not valid base64");
  if (bytes->empty()) return detail_reply(400, "The file is empty");
  if (bytes->size() > context.upload_max_bytes) {
    return detail_reply(413, "The file is larger than the upload limit of " +
                                 std::to_string(context.upload_max_bytes) + " bytes");
  }
  auto prepared = prepare_upload(*bytes);
  if (!prepared) return detail_reply(415, prepared.error().text);
  return store_within_quota(context, *user, *prepared, *bytes, *source_track_id);
}

}  // namespace

std::size_t upload_body_limit(std::size_t file_bytes) {
  return (file_bytes + 2) / 3 * 4 + 64 * 1024;
}

void add_routes(HttpServer& http, const Context& context) {
  auto& server = http.routes();
  server.Get("/api/v1/music/search", guarded(kModule, [context](const http::Request& request) {
               return search(context, request);
             }));
  server
      .Post("/api/v1/music/upload-local",
            guarded(kModule,
                    [context](const http::Request& request) { return upload(context, request); }))
      .limit_body(upload_body_limit(context.upload_max_bytes))
      // The token is checked before megabytes of file are read.
      .check_before_body([context](const http::Request& request) -> std::optional<http::Response> {
        auto user = signed_in_user(context, request);
        if (!user) return response_of(user.error());
        return std::nullopt;
      });
  server.Get("/api/v1/trending/music", guarded(kModule, [context](const http::Request& request) {
               return trending(context, request);
             }));
}

}  // namespace kavun::services::music
