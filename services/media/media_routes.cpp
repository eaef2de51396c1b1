#include "media/media_routes.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "common/logging.hpp"
#include "core/http_server.hpp"
#include "media/content_type.hpp"
#include "media/media_file.hpp"
#include "media/served_ranges.hpp"

namespace kavun::services::media {
namespace {

constexpr const char* kModule = "media";

bool is_content_addressed(const std::string& relative) {
  static const std::regex kUpload(R"(uploads/[0-9a-f]{2}/[0-9a-f]{64}\.[a-z0-9]{2,4})");
  return std::regex_match(relative, kUpload);
}

std::string entity_tag(const MediaFile& file, const std::string& relative) {
  if (is_content_addressed(relative)) {
    return "\"" + std::filesystem::path(relative).stem().string() + "\"";
  }
  std::ostringstream tag;
  tag << "\"" << std::hex << file.size << "-" << file.written_ns << "\"";
  return tag.str();
}

// True when an If-None-Match list names the tag (or is "*").
bool matches_tag(const std::string& header, const std::string& tag) {
  if (header.empty()) return false;
  if (header == "*") return true;
  std::stringstream list(header);
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    auto candidate = item.substr(first, item.find_last_not_of(" \t") - first + 1);
    if (candidate.rfind("W/", 0) == 0) candidate = candidate.substr(2);
    if (candidate == tag) return true;
  }
  return false;
}

// Headers every media answer carries; true when the client's copy is current (304).
bool set_cache_headers(const http::Request& request, http::Response& response,
                       const std::string& relative, const std::string& tag) {
  response.set_header("ETag", tag);
  response.set_header("Cache-Control", is_content_addressed(relative)
                                           ? "public, max-age=31536000, immutable"
                                           : "public, max-age=86400");
  response.set_header("Accept-Ranges", "bytes");
  response.set_header("X-Content-Type-Options", "nosniff");
  // Pages on other origins (the desktop host's UI server) fetch the audio into blobs.
  if (!response.has_header("Access-Control-Allow-Origin")) {
    response.set_header("Access-Control-Allow-Origin", "*");
  }
  if (matches_tag(request.get_header_value("If-None-Match"), tag)) {
    response.status = 304;
    return true;
  }
  return false;
}

// The asked range of an object of `size` bytes as the reply's body, read through `read`: 206
// with its Content-Range, the whole object for no range or several, 416 for one that starts
// past the end. Every asked range is bounded by the size here, the one place that reads them.
void send_bytes(const http::Request& request, http::Response& response, std::uint64_t size,
                std::function<std::size_t(std::uint64_t, char*, std::size_t)> read,
                const std::string& content_type) {
  auto window = std::make_shared<http::FileWindow>();
  window->read = std::move(read);
  window->length = size;
  const auto asked = parse_range_header(request.get_header_value("Range"));
  if (asked) {
    const auto ranges = served_ranges(*asked, size);
    if (!ranges) {
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    if (ranges->size() == 1) {
      const auto& range = ranges->front();
      response.status = 206;
      response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                               std::to_string(range.last) + "/" +
                                               std::to_string(size));
      window->offset = range.first;
      window->length = range.last - range.first + 1;
    }
  }
  response.set_file(std::move(window), content_type);
}

// Bytes read from the store per request to it while an answer streams; the reply takes them
// in smaller pieces, so one store request serves several of them.
constexpr std::size_t kStoreChunk = 1024 * 1024;

// Reads of a stored object in store-sized pieces, keeping the last piece fetched.
struct StoreReader {
  std::shared_ptr<MediaStore> store;
  std::string key;
  std::uint64_t held_from = 0;
  std::string held;

  std::size_t operator()(std::uint64_t offset, char* into, std::size_t wanted) {
    if (offset < held_from || offset >= held_from + held.size()) {
      auto bytes = store->read(key, offset, std::max(wanted, kStoreChunk));
      if (!bytes) {
        logging::module(kModule)->error("media store read failed: {}", bytes.error());
        return 0;
      }
      held_from = offset;
      held = std::move(*bytes);
    }
    const auto start = static_cast<std::size_t>(offset - held_from);
    const auto count = std::min(wanted, held.size() - start);
    std::copy_n(held.data() + start, count, into);
    return count;
  }
};

// An upload kept in the object store: its key names its content, so the tag is the hash and
// the type follows the extension.
void serve_stored(const http::Request& request, http::Response& response,
                  const std::shared_ptr<MediaStore>& store) {
  const std::string relative = request.matches[1];
  if (!is_content_addressed(relative)) {
    write_reply(response, error_reply(404, "Not found"));
    return;
  }
  auto held = store->stat(relative);
  if (!held) {
    logging::module(kModule)->error("media store lookup failed: {}", held.error());
    write_reply(response, error_reply(502, "The media store is unavailable"));
    return;
  }
  if (!*held) {
    write_reply(response, error_reply(404, "Not found"));
    return;
  }
  const auto size = (*held)->size;
  const auto name = std::filesystem::path(relative);
  if (set_cache_headers(request, response, relative, "\"" + name.stem().string() + "\"")) return;
  auto reader = std::make_shared<StoreReader>();
  reader->store = store;
  reader->key = relative;
  send_bytes(
      request, response, size,
      [reader](std::uint64_t offset, char* into, std::size_t wanted) {
        return (*reader)(offset, into, wanted);
      },
      content_type_of(relative, ""));
}

void serve_file(const http::Request& request, http::Response& response,
                const std::filesystem::path& root) {
  const std::string relative = request.matches[1];
  auto file = open_media_file(root, relative);
  if (!file) {
    const bool invalid = file.error() == MediaProblem::invalid;
    if (invalid) logging::module(kModule)->warn("refused media path {}", request.path);
    if (file.error() == MediaProblem::unreadable) {
      write_reply(response, error_reply(500, "Cannot read the file"));
      return;
    }
    write_reply(response,
                error_reply(invalid ? 400 : 404, invalid ? "Invalid media path" : "Not found"));
    return;
  }
  if (set_cache_headers(request, response, relative, entity_tag(*file, relative))) return;
  send_bytes(request, response, file->size, file->read, content_type_of(relative, file->head));
}

}  // namespace

void add_routes(http::Router& server, const std::filesystem::path& media_dir,
                std::shared_ptr<MediaStore> uploads) {
  server.Get(R"(/media/(.+))",
             [media_dir, uploads](const http::Request& request, http::Response& response) {
               try {
                 const std::string relative = request.matches[1];
                 if (uploads && relative.rfind("uploads/", 0) == 0) {
                   serve_stored(request, response, uploads);
                   return;
                 }
                 serve_file(request, response, media_dir);
               } catch (const std::exception& error) {
                 logging::module(kModule)->error("GET {} failed: {}", request.path, error.what());
                 write_reply(response, error_reply(500, "Internal server error"));
               }
             });
}

}  // namespace kavun::services::media
