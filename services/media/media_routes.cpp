#include "media/media_routes.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "common/logging.hpp"
#include "core/http_server.hpp"
#include "media/content_type.hpp"
#include "media/media_path.hpp"
#include "media/served_ranges.hpp"

namespace kavun::services::media {
namespace {

constexpr const char* kModule = "media";

bool is_content_addressed(const std::string& relative) {
  static const std::regex kUpload(R"(uploads/[0-9a-f]{2}/[0-9a-f]{64}\.[a-z0-9]{2,4})");
  return std::regex_match(relative, kUpload);
}

std::string entity_tag(const std::filesystem::path& file, const std::string& relative,
                       std::uintmax_t size) {
  if (is_content_addressed(relative)) {
    return "\"" + file.stem().string() + "\"";
  }
  const auto written = std::filesystem::last_write_time(file).time_since_epoch();
  std::ostringstream tag;
  tag << "\"" << std::hex << size << "-"
      << std::chrono::duration_cast<std::chrono::nanoseconds>(written).count() << "\"";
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
bool set_cache_headers(const httplib::Request& request, httplib::Response& response,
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

// Bytes read from the store per request to it while an answer streams.
constexpr std::size_t kStoreChunk = 1024 * 1024;

// Replaces the asked ranges by ones bounded to the size: httplib answers from the request's
// ranges once the handler returns, taking their ends as written, so a range past the end would
// announce bytes the file does not hold (the request is the server's own object, handed to
// handlers as const). False, with a 416 answered, when no asked range can be served.
bool bound_asked_ranges(const httplib::Request& request, httplib::Response& response,
                        std::uintmax_t size) {
  const auto ranges = served_ranges(request.ranges, size);
  if (!ranges) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return false;
  }
  const_cast<httplib::Request&>(request).ranges = *ranges;
  return true;
}

// An upload kept in the object store: its key names its content, so the tag is the hash and
// the type follows the extension.
void serve_stored(const httplib::Request& request, httplib::Response& response,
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
  if (!bound_asked_ranges(request, response, size)) return;
  response.set_content_provider(
      size, content_type_of(relative, ""),
      [store, relative](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        auto bytes = store->read(relative, offset, std::min(length, kStoreChunk));
        if (!bytes) {
          logging::module(kModule)->error("media store read failed: {}", bytes.error());
          return false;
        }
        if (bytes->empty()) return false;
        return sink.write(bytes->data(), bytes->size());
      });
}

void serve_file(const httplib::Request& request, httplib::Response& response,
                const std::filesystem::path& root) {
  const std::string relative = request.matches[1];
  auto file = resolve_media_path(root, relative);
  if (!file) {
    const bool invalid = file.error() == PathProblem::invalid;
    if (invalid) logging::module(kModule)->warn("refused media path {}", request.path);
    write_reply(response,
                error_reply(invalid ? 400 : 404, invalid ? "Invalid media path" : "Not found"));
    return;
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(*file, error);
  auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
  if (error || !*in) {
    write_reply(response, error_reply(500, "Cannot read the file"));
    return;
  }
  std::string head(16, '\0');
  in->read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in->gcount()));
  in->clear();
  if (set_cache_headers(request, response, relative, entity_tag(*file, relative, size))) return;
  if (!bound_asked_ranges(request, response, size)) return;
  // httplib answers a Range header through the provider (206 with Content-Range), so only the
  // asked bytes are read from the disk.
  response.set_content_provider(
      size, content_type_of(relative, head),
      [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::array<char, 64 * 1024> chunk{};
        in->seekg(static_cast<std::streamoff>(offset));
        const auto wanted = std::min(length, chunk.size());
        in->read(chunk.data(), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(in->gcount());
        if (got == 0) return false;
        return sink.write(chunk.data(), got);
      });
}

}  // namespace

void add_routes(httplib::Server& server, const std::filesystem::path& media_dir,
                std::shared_ptr<MediaStore> uploads) {
  server.Get(R"(/media/(.+))",
             [media_dir, uploads](const httplib::Request& request, httplib::Response& response) {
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
