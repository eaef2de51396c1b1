/*
 * Serves music search, trending and file upload, each handler wrapped by guarded under the "music"
 * module. Search and trending check their query parameters, then ask the YouTube API when one is
 * configured and the offline index otherwise. Upload runs in two steps. First, receive_upload
 * checks the token, reads the user's quota usage and returns a body sink that stages the file as
 * it arrives. Then upload finishes that sink, names the file and, in one write transaction,
 * charges the quota, writes the file and points the source track at it.
 */
#include "music/routes.hpp"

#include <charconv>
#include <functional>
#include <optional>
#include <variant>

#include "auth/bearer_user.hpp"
#include "common/logging.hpp"
#include "core/clock.hpp"
#include "core/json_input.hpp"
#include "music/track_address.hpp"
#include "music/upload_quota.hpp"
#include "music/upload_receiver.hpp"
#include "music/upload_store.hpp"

namespace kavun::services::music {
namespace {

constexpr const char* kModule = "music";

Reply detail_reply(int status, const std::string& text) {
  return plain_reply(Json{{"detail", text}}, status);
}

// The verifier's error status and text pass straight into the reply, so a missing or bad token
// answers with whatever status bearer_user gives.
Result<std::string, Reply> signed_in_user(const Context& context, const http::Request& request) {
  auto uid = auth::bearer_user(*context.verifier, request.get_header_value("Authorization"));
  if (!uid) return fail(detail_reply(uid.error().status, uid.error().text));
  return std::move(*uid);
}

// A whole-number query parameter within [low, high]; the fallback when absent.
Result<std::size_t, Reply> count_param(const http::Request& request, const char* name,
                                       std::size_t fallback, std::size_t low, std::size_t high) {
  // An absent parameter takes the fallback without a range check; a present but empty one fails
  // parsing and answers 400.
  if (!request.has_param(name)) return fallback;
  const auto text = request.get_param_value(name);
  std::size_t value = 0;
  // from_chars accepts only plain digits: a sign, a space or trailing text such as "5x" is
  // refused, and a value too large for size_t fails with an error code.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return fail(detail_reply(400, std::string(name) + " must be a whole number from " +
                                      std::to_string(low) + " to " + std::to_string(high)));
  }
  return value;
}

Reply search(const Context& context, const http::Request& request) {
  // Search requires a signed-in user; trending does not.
  auto user = signed_in_user(context, request);
  if (!user) return user.error();
  // The query is trimmed before the empty and length checks, so "   " is refused as empty; the 200
  // limit is counted by character_count, not by bytes.
  const auto query = trim(request.get_param_value("q"));
  if (query.empty()) return detail_reply(400, "Query q is empty");
  if (character_count(query) > 200) return detail_reply(400, "Query q is too long");
  auto limit = count_param(request, "limit", 10, 1, 50);
  if (!limit) return limit.error();
  // Both backends take the same arguments and answer in the same form, so the reply needs no
  // reshaping.
  auto results = context.youtube ? context.youtube->search(query, *limit)
                                 : context.offline->search(query, *limit);
  if (!results) {
    logging::module(kModule)->error("search failed: {}", results.error());
    // Backend failures answer 502 with the backend's error text.
    return detail_reply(502, "Search failed: " + results.error());
  }
  return plain_reply(std::move(*results));
}

Reply trending(const Context& context, const http::Request& request) {
  // lang defaults to "vi"; any other value than "vi" or "en" is refused before a backend is asked.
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
  // The backend's object is extended with the request's parameters and with which backend
  // answered.
  Json reply = std::move(*page);
  reply["lang"] = language;
  reply["limit"] = *limit;
  reply["offset"] = *offset;
  reply["source"] = context.youtube ? "youtube" : "offline";
  return plain_reply(std::move(reply));
}

// size arrives as text so that a stopped upload can report "at least N".
Reply quota_exceeded(const Context& context, std::int64_t used, const std::string& size) {
  return detail_reply(413, "Upload quota exceeded: this account stores " + std::to_string(used) +
                               " of its " + std::to_string(context.upload_quota_bytes) +
                               " bytes, and the file has " + size + " bytes");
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
                         const StoredUpload& prepared, std::uint64_t size,
                         const std::function<Status<UploadFailure>()>& write,
                         const std::optional<std::string>& source_track_id) {
  using storage::Outcome;
  // Set on every path the callback returns through; when the transaction itself fails, its value
  // is ignored and a 500 is sent instead.
  Reply reply;
  auto done = context.database->transact(
      storage::Access::write,
      [&](storage::SqlSession& session) -> Result<Outcome, storage::SqlError> {
        // The charge comes before the write, so a refused quota writes nothing to the store; the
        // sizes are converted to int64 for the database.
        auto charge =
            charge_upload(session, uid, prepared.sha256, static_cast<std::int64_t>(size),
                          static_cast<std::int64_t>(context.upload_quota_bytes), now_ms());
        if (!charge) return fail(charge.error());
        if (!charge->accepted) {
          reply = quota_exceeded(context, charge->used, std::to_string(size));
          // Rollback also undoes the uploads row that charge_upload inserted before refusing.
          return Outcome::rollback;
        }
        // A failed write is answered here and rolled back. A failed track update instead returns
        // an SQL error, which fails the whole transaction.
        if (auto written = write(); !written) {
          logging::module(kModule)->error("upload storage failed: {}", written.error().text);
          reply = detail_reply(500, "The file could not be stored");
          return Outcome::rollback;
        }
        if (source_track_id) {
          auto placed = set_track_address(session, uid, *source_track_id,
                                          public_url(context, prepared), now_ms());
          if (!placed) return fail(placed.error());
        }
        reply = stored_reply(context, prepared, size);
        return Outcome::commit;
      });
  if (!done) {
    logging::module(kModule)->error("upload record failed: {}", done.error());
    return detail_reply(500, "The file could not be stored");
  }
  // Only a committed store logs success; the refused and failed paths have already set a non-200
  // reply.
  if (reply.status == 200) {
    logging::module(kModule)->info("stored upload {} ({} bytes)", prepared.relative_path, size);
  }
  return reply;
}

Reply too_large(const Context& context) {
  return detail_reply(413, "The file is larger than the upload limit of " +
                               std::to_string(context.upload_max_bytes) + " bytes");
}

// The answer to an upload whose body stopped early.
Reply stopped(const Context& context, const UploadAllowance& allowance, const UploadStop& stop) {
  // Each stop kind but bad_body has its own answer; bad_body falls through to a 400 that carries
  // the receiver's text.
  switch (stop.kind) {
    case UploadStop::Kind::too_large:
      return too_large(context);
    case UploadStop::Kind::over_quota:
      // used is the figure read before the body started, since a stopped upload was never charged.
      return quota_exceeded(context, allowance.used, "at least " + std::to_string(stop.bytes));
    case UploadStop::Kind::members_too_large:
      return detail_reply(413, "Request body is too large");
    case UploadStop::Kind::storage:
      logging::module(kModule)->error("upload staging failed while writing");
      return detail_reply(500, "The file could not be stored");
    case UploadStop::Kind::bad_body:
      break;
  }
  return detail_reply(400, stop.text);
}

// Once the token is checked and before the body's first byte: the user's room and a temporary
// file in the media store's staging folder, which the body's file is decoded into as it arrives.
std::variant<std::shared_ptr<http::BodySink>, http::Response> receive_upload(
    const Context& context, const http::Request& request) {
  // Runs before any byte of the body; every failure becomes a complete response, so the body is
  // not read.
  auto user = signed_in_user(context, request);
  if (!user) return response_of(user.error());
  UploadUsage usage;
  // Reads the bytes already charged and the largest stored upload; with the two limits they make
  // the allowance the receiver enforces while bytes arrive.
  auto read = context.database->transact(
      storage::Access::read,
      [&](storage::SqlSession& session) -> Result<storage::Outcome, storage::SqlError> {
        auto found = upload_usage(session, *user);
        if (!found) return fail(found.error());
        usage = *found;
        return storage::Outcome::commit;
      });
  if (!read) {
    logging::module(kModule)->error("upload usage lookup failed: {}", read.error());
    return response_of(detail_reply(500, "The file could not be stored"));
  }
  const UploadAllowance allowance{context.upload_max_bytes,
                                  static_cast<std::int64_t>(context.upload_quota_bytes), usage.used,
                                  usage.largest};
  auto folder = context.store->staging_folder();
  if (!folder) {
    logging::module(kModule)->error("upload staging failed: {}", folder.error());
    return response_of(detail_reply(500, "The file could not be stored"));
  }
  auto receiver =
      UploadReceiver::create(*folder, allowance, [context, allowance](const UploadStop& stop) {
        return response_of(stopped(context, allowance, stop));
      });
  if (!receiver) {
    logging::module(kModule)->error("upload staging failed: {}", receiver.error());
    return response_of(detail_reply(500, "The file could not be stored"));
  }
  return std::shared_ptr<http::BodySink>(std::move(*receiver));
}

Reply upload(const Context& context, const http::Request& request) {
  // The token is checked again because this handler runs on its own once the body has been
  // received.
  auto user = signed_in_user(context, request);
  if (!user) return user.error();
  // Only the sink created by receive_upload can be finished; anything else answers 500.
  const auto receiver = std::dynamic_pointer_cast<UploadReceiver>(request.sink);
  if (!receiver) return detail_reply(500, "The file could not be stored");
  auto received = receiver->finish();
  if (!received) return detail_reply(400, received.error());
  // A missing or non-text filename or source_track_id answers 400.
  auto filename = required_text(received->members, "filename");
  if (!filename) return detail_reply(400, filename.error());
  auto source_track_id = optional_text(received->members, "source_track_id");
  if (!source_track_id) return detail_reply(400, source_track_id.error());
  // An empty id is what the page sends for an upload made for no track.
  if (*source_track_id && (*source_track_id)->empty()) source_track_id->reset();
  // An empty file is refused before naming, so nothing is charged or stored for it.
  if (received->size == 0) return detail_reply(400, "The file is empty");
  // The size limit was kept while the file arrived.
  auto prepared = name_upload(received->head, received->sha256);
  // The file's name and type come from its first bytes and its hash; a refusal answers 415.
  if (!prepared) return detail_reply(415, prepared.error().text);
  const auto size = received->size;
  return store_within_quota(
      context, *user, *prepared, size,
      [&] { return write_upload_file(*context.store, *prepared, receiver->file(), size); },
      *source_track_id);
}

}  // namespace

std::size_t upload_body_limit(std::size_t file_bytes) {
  // Base64 turns every started group of 3 bytes into 4 characters, and 64 KiB is added for the
  // other members and JSON syntax. For 10 bytes, (10 + 2) / 3 * 4 = 16, so the limit is 65552.
  return (file_bytes + 2) / 3 * 4 + 64 * 1024;
}

void add_routes(HttpServer& http, const Context& context) {
  auto& server = http.routes();
  // Every handler captures the context by value, so the routes keep their own copies of its
  // pointers and settings.
  server.Get("/api/v1/music/search", guarded(kModule, [context](const http::Request& request) {
               return search(context, request);
             }));
  server
      .Post("/api/v1/music/upload-local",
            guarded(kModule,
                    [context](const http::Request& request) { return upload(context, request); }))
      .limit_body(upload_body_limit(context.upload_max_bytes))
      // The token is checked before the body's first byte; the file then goes to the disk
      // as it arrives, never whole into memory.
      .stream_body(
          [context](const http::Request& request) { return receive_upload(context, request); });
  server.Get("/api/v1/trending/music", guarded(kModule, [context](const http::Request& request) {
               return trending(context, request);
             }));
}

}  // namespace kavun::services::music
