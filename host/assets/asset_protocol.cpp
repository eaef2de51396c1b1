/*
 * Answers an asset request by locating the file, opening it, choosing a content type from its name
 * and first bytes, and matching the Range header against its size. A whole file gets 200, one
 * range 206 with Content-Range, several ranges a 206 multipart/byteranges body, an unsatisfiable
 * header 416. Bodies hold spans of one shared open file, read only when sent. answer_asset_request
 * adds the CORS and Accept-Ranges headers to every answer, refusals included.
 */
#include "assets/asset_protocol.hpp"

#include <filesystem>

#include "assets/asset_file.hpp"
#include "assets/byte_ranges.hpp"
#include "bundle/content_type.hpp"

namespace kavun::assets {
namespace {

namespace fs = std::filesystem;
using FileHandle = std::shared_ptr<const RegularFile>;

AssetReply refuse(int status, std::string text) {
  return AssetReply{status, "text/plain", {}, AssetBody(std::move(text))};
}

// The file's first bytes, for recognising its type by signature.
std::string head_of(const RegularFile& file) {
  // A failed or short read only gives a shorter or empty head, never an error.
  std::string head(16, '\0');
  const auto got = file.read_at(0, head.data(), head.size());
  head.resize(got ? *got : 0);
  return head;
}

// Example: bytes 0 to 99 of a 1000-byte file give "bytes 0-99/1000".
std::string content_range(const ByteRange& range, uint64_t total) {
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
         std::to_string(total);
}

// Each part is a boundary line with its headers, a blank line, the file span and a CRLF; the
// closing boundary ends in "--".
AssetReply multipart(const FileHandle& file, const std::vector<ByteRange>& ranges,
                     const std::string& part_type, const std::string& boundary) {
  AssetBody body;
  for (const auto& range : ranges) {
    body.add_text("--" + boundary + "\r\nContent-Type: " + part_type +
                  "\r\nContent-Range: " + content_range(range, file->size()) + "\r\n\r\n");
    body.add_file_span(file, range.first, range.length());
    body.add_text("\r\n");
  }
  body.add_text("--" + boundary + "--\r\n");
  return AssetReply{206, "multipart/byteranges; boundary=" + boundary, {}, std::move(body)};
}

AssetReply file_reply(const fs::path& path, std::optional<std::string_view> range_header,
                      const BoundarySource& make_boundary) {
  auto opened = RegularFile::open(path);
  if (!opened) {
    // A path that stopped being a regular file after locate_asset_file judged it still gets 404;
    // any other open failure gets 500.
    if (opened.error() == kNotARegularFile) {
      return refuse(404, "File does not exist at path: " + path.string());
    }
    return refuse(500, "Failed to read file at path: " + path.string());
  }
  // Every span shares this handle, so the file stays open as long as the body does.
  const FileHandle file = std::make_shared<const RegularFile>(std::move(*opened));
  const uint64_t total = file->size();
  const std::string type = bundle::content_type_for(path.string(), head_of(*file));
  const auto request = parse_range_header(range_header, total);
  AssetBody body;
  switch (request.outcome) {
    case RangeOutcome::Whole:
      body.add_file_span(file, 0, total);
      return AssetReply{200, type, {}, std::move(body)};
    case RangeOutcome::Unsatisfiable:
      return AssetReply{
          416, "text/plain", {{"Content-Range", "bytes */" + std::to_string(total)}}, {}};
    case RangeOutcome::Partial:
      break;
  }
  // A boundary is made only when a multipart answer is built.
  if (request.ranges.size() > 1) return multipart(file, request.ranges, type, make_boundary());
  const auto& range = request.ranges.front();
  body.add_file_span(file, range.first, range.length());
  return AssetReply{206, type, {{"Content-Range", content_range(range, total)}}, std::move(body)};
}

}  // namespace

AssetReply answer_asset_request(const AssetRequest& request, const AssetScope& scope,
                                const BoundarySource& make_boundary) {
  const auto file = locate_asset_file(request.uri_path, scope);
  AssetReply reply = file ? file_reply(*file, request.range, make_boundary)
                          : refuse(file.error().status, file.error().text);
  // Added after the reply is built, so refusals carry these headers too.
  if (request.origin)
    reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(*request.origin));
  reply.headers.emplace_back("Access-Control-Expose-Headers", "Content-Range, Content-Length");
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  return reply;
}

AssetReply internal_error_reply(std::optional<std::string_view> origin) {
  AssetReply reply = refuse(500, "the file could not be served");
  if (origin) reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
  return reply;
}

}  // namespace kavun::assets
