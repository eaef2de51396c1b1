/*
 * Routes loopback media requests. route checks the secret segment first, answers CORS preflights,
 * and sends "/held/<key>" to the in-memory store and every other path to a file within the asset
 * scope. answer_media_request then adds CORS, range and caching headers to every reply, errors
 * included. ranged_reply serves both kinds of body: a callback attaches either a slice of the
 * shared bytes or a span of an open file stream, so neither path builds a copy of the whole body.
 */
#include "media/media_route.hpp"

#include <filesystem>

#include "assets/asset_file.hpp"
#include "assets/byte_ranges.hpp"
#include "media/media_secret.hpp"
#include "media/media_type.hpp"

namespace kavun::media {
namespace {

namespace fs = std::filesystem;
using server::HttpResponse;

HttpResponse text_reply(int status, std::string text) {
  return HttpResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text), {}};
}

// The path after "/<secret>", starting with "/", or nothing when the secret is wrong.
std::optional<std::string> path_after_secret(const std::string& path, const std::string& secret) {
  if (!path.starts_with('/')) return std::nullopt;
  const size_t end = path.find('/', 1);
  if (end == std::string::npos) return std::nullopt;
  // Example: "/abc/music/a.mp3" compares "abc" and returns "/music/a.mp3"; "/abc" has no second
  // slash and is refused, so a bare secret never matches.
  if (!secret_matches(std::string_view(path).substr(1, end - 1), secret)) return std::nullopt;
  return path.substr(end);
}

std::string content_range(uint64_t first, uint64_t last, uint64_t total) {
  return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
         std::to_string(total);
}

// Answers a GET of `total` bytes: all of them (200), the one range asked for (206), or 416 when
// the range starts past the end. `attach` gives the reply the chosen bytes.
template <class Attach>
HttpResponse ranged_reply(std::string content_type, uint64_t total,
                          const std::optional<std::string>& range_header, Attach attach) {
  const auto request = assets::parse_range_header(range_header, total);
  // The 416 is decided before the 200 reply is built, so a range past the end never gets a body
  // attached.
  if (request.outcome == assets::RangeOutcome::Unsatisfiable) {
    auto reply = text_reply(416, "");
    reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
    return reply;
  }
  HttpResponse reply{200, {{"Content-Type", std::move(content_type)}}, {}, {}};
  // Media elements ask for one range at a time; several at once are answered with the whole
  // file, as HTTP lets a server ignore Range.
  if (request.outcome == assets::RangeOutcome::Partial && request.ranges.size() == 1) {
    const auto& range = request.ranges.front();
    reply.status = 206;
    reply.headers.emplace_back("Content-Range", content_range(range.first, range.last, total));
    // Example: total 1000 and "bytes=100-199" give Content-Range "bytes 100-199/1000"; attach
    // receives offset 100 and the range's length.
    attach(reply, range.first, range.length());
  } else {
    attach(reply, 0, total);
  }
  return reply;
}

HttpResponse held_reply(const HeldEntry& entry, const std::optional<std::string>& range_header) {
  const std::string_view bytes = *entry.bytes;
  // A read starting exactly at the end is answered empty, not refused (see media_route.hpp);
  // Content-Range has no form for "no bytes".
  if (range_header && *range_header == "bytes=" + std::to_string(bytes.size()) + "-") {
    return HttpResponse{206, {{"Content-Type", entry.content_type}}, {}, {}};
  }
  return ranged_reply(entry.content_type, bytes.size(), range_header,
                      [&](HttpResponse& reply, uint64_t first, uint64_t length) {
                        // The slice travels with the entry's shared_ptr, so the view stays valid
                        // after the entry is dropped or replaced in the store.
                        reply.shared = server::SharedBody{entry.bytes, bytes.substr(first, length)};
                      });
}

HttpResponse held_route(const server::HttpRequest& request, const std::string& key,
                        const MediaRouteSettings& settings) {
  // A missing store or a key that fails valid_key gives 404 for every method, PUT included; a key
  // with further slashes fails here.
  if (!settings.held || !HeldAudio::valid_key(key)) return text_reply(404, "not found");
  if (request.method == "PUT" || request.method == "DELETE") {
    // Other pages cannot know the secret; a sender naming another origin is refused anyway.
    const auto origin = request.header("Origin");
    // A request without an Origin header passes this check; only a differing origin is refused.
    if (origin && *origin != settings.allowed_origin) return text_reply(403, "not this origin");
  }
  if (request.method == "PUT") {
    // A PUT without a body stores an empty string, so held_reply can always dereference the bytes
    // it gets back.
    HeldEntry entry{request.body ? request.body : std::make_shared<const std::string>(),
                    held_content_type(request.header("Content-Type"))};
    if (!settings.held->put(key, std::move(entry))) return text_reply(413, "too large to hold");
    return HttpResponse{204, {}, {}, {}};
  }
  if (request.method == "DELETE") {
    settings.held->drop(key);
    return HttpResponse{204, {}, {}, {}};
  }
  if (request.method != "GET" && request.method != "HEAD") {
    auto reply = text_reply(405, "only GET, HEAD, PUT and DELETE are served");
    reply.headers.emplace_back("Allow", "GET, HEAD, PUT, DELETE, OPTIONS");
    return reply;
  }
  // GET and HEAD both end here with the same reply; the store is read under its own lock, and the
  // copy is used after the lock is released.
  const auto entry = settings.held->get(key);
  if (!entry) return text_reply(404, "not found");
  return held_reply(*entry, request.header("Range"));
}

HttpResponse file_reply(const fs::path& path, const std::optional<std::string>& range_header) {
  // The file is opened and its size read before anything else; either failure gives 403. Up to 16
  // leading bytes are read for type detection. clear() resets the flags set by a file shorter than
  // 16 bytes, so later reads at the span's offset can still succeed.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  std::error_code error;
  const uint64_t total = fs::file_size(path, error);
  if (!*file || error) return text_reply(403, "the file cannot be read");
  std::string head(16, '\0');
  file->read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file->gcount()));
  file->clear();

  return ranged_reply(media_type_for(path, head), total, range_header,
                      [&](HttpResponse& reply, uint64_t first, uint64_t length) {
                        // The stream is moved into the span; ranged_reply calls attach at most
                        // once, so the moved-from pointer is never used again.
                        reply.file = server::FileSpan{std::move(file), first, length};
                      });
}

HttpResponse preflight_reply() {
  return HttpResponse{204,
                      {{"Access-Control-Allow-Methods", "GET, HEAD, PUT, DELETE, OPTIONS"},
                       {"Access-Control-Allow-Headers", "Range, Content-Type"},
                       {"Access-Control-Max-Age", "600"}},
                      {},
                      {}};
}

HttpResponse route(const server::HttpRequest& request, const MediaRouteSettings& settings) {
  // The secret is checked before OPTIONS, so even a preflight without the right secret gets 404.
  const auto file_path = path_after_secret(request.path(), settings.secret);
  if (!file_path) return text_reply(404, "not found");
  if (request.method == "OPTIONS") return preflight_reply();
  constexpr std::string_view kHeld = "/held/";
  if (file_path->starts_with(kHeld))
    return held_route(request, file_path->substr(kHeld.size()), settings);
  if (request.method != "GET" && request.method != "HEAD") {
    auto reply = text_reply(405, "only GET and HEAD are served");
    reply.headers.emplace_back("Allow", "GET, HEAD, OPTIONS");
    return reply;
  }
  const auto file = assets::locate_asset_file(*file_path, settings.scope);
  // The status and text from the asset lookup are passed on as they are, for example 403 outside
  // the scope or 404 for a missing file.
  if (!file) return text_reply(file.error().status, file.error().text);
  return file_reply(*file, request.header("Range"));
}

}  // namespace

HttpResponse answer_media_request(const server::HttpRequest& request,
                                  const MediaRouteSettings& settings) {
  // The headers are added after routing, so 404, 405 and 416 replies carry them as well.
  auto reply = route(request, settings);
  // The page reads media from this other origin: its visualizer needs the element's samples.
  reply.headers.emplace_back("Access-Control-Allow-Origin", settings.allowed_origin);
  reply.headers.emplace_back("Access-Control-Expose-Headers",
                             "Content-Range, Content-Length, Accept-Ranges");
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  reply.headers.emplace_back("Cache-Control", "no-store");
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return reply;
}

}  // namespace kavun::media
