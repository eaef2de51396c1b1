#include "assets/asset_protocol.hpp"

#include <filesystem>
#include <fstream>

#include "assets/asset_file.hpp"
#include "assets/byte_ranges.hpp"
#include "bundle/content_type.hpp"

namespace kavun::assets {
namespace {

namespace fs = std::filesystem;

AssetReply refuse(int status, std::string text) {
  return AssetReply{status, "text/plain", {}, std::move(text)};
}

std::string read_span(const fs::path& path, uint64_t first, uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(first));
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::string content_range(const ByteRange& range, uint64_t total) {
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
         std::to_string(total);
}

AssetReply multipart(const fs::path& path, const std::vector<ByteRange>& ranges, uint64_t total,
                     const std::string& part_type, const std::string& boundary) {
  std::string body;
  for (const auto& range : ranges) {
    body += "--" + boundary + "\r\nContent-Type: " + part_type +
            "\r\nContent-Range: " + content_range(range, total) + "\r\n\r\n";
    body += read_span(path, range.first, range.length());
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return AssetReply{206, "multipart/byteranges; boundary=" + boundary, {}, std::move(body)};
}

AssetReply file_reply(const fs::path& path, std::optional<std::string_view> range_header,
                      const BoundarySource& make_boundary) {
  std::error_code error;
  const uint64_t total = fs::file_size(path, error);
  if (error) return refuse(500, "Failed to read file at path: " + path.string());
  const std::string type = bundle::content_type_for(path.string(), read_span(path, 0, 16));
  const auto request = parse_range_header(range_header, total);
  switch (request.outcome) {
    case RangeOutcome::Whole:
      return AssetReply{200, type, {}, read_span(path, 0, total)};
    case RangeOutcome::Unsatisfiable:
      return AssetReply{
          416, "text/plain", {{"Content-Range", "bytes */" + std::to_string(total)}}, {}};
    case RangeOutcome::Partial:
      break;
  }
  if (request.ranges.size() > 1)
    return multipart(path, request.ranges, total, type, make_boundary());
  const auto& range = request.ranges.front();
  return AssetReply{206,
                    type,
                    {{"Content-Range", content_range(range, total)}},
                    read_span(path, range.first, range.length())};
}

}  // namespace

AssetReply answer_asset_request(const AssetRequest& request, const AssetScope& scope,
                                const BoundarySource& make_boundary) {
  const auto file = locate_asset_file(request.uri_path, scope);
  AssetReply reply = file ? file_reply(*file, request.range, make_boundary)
                          : refuse(file.error().status, file.error().text);
  if (request.origin)
    reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(*request.origin));
  reply.headers.emplace_back("Access-Control-Expose-Headers", "Content-Range, Content-Length");
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  return reply;
}

}  // namespace kavun::assets
