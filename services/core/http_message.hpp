#pragma once
// A request as the routes see it and the response they fill in. The server owns both for the
// length of one exchange; a route reads the request's decoded path, query and headers and
// writes the status, headers and body (a text, or a window of a file streamed from the disk).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavun::services::http {

// Query or form parameters, decoded; a name may repeat.
using Params = std::multimap<std::string, std::string>;

// Header names compare without regard to case; a name may repeat, in arrival order.
struct HeaderLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, HeaderLess>;

class BodySink;

struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // percent-decoded, without the query
  Params params;       // query, and a form-encoded body's members
  Headers headers;
  std::string body;  // empty when the route streams its body into a sink
  // Where the body went, for a route that takes it piece by piece as it arrives.
  std::shared_ptr<BodySink> sink;
  // The peer's numeric address; empty for a Unix-socket peer (no address).
  std::string remote_addr;
  // The route pattern's whole match and its groups.
  std::vector<std::string> matches;

  bool has_header(std::string_view name) const;
  // The `index`-th value of the header, or "" when there are fewer.
  std::string get_header_value(std::string_view name, std::size_t index = 0) const;
  std::size_t get_header_value_count(std::string_view name) const;
  bool has_param(std::string_view name) const;
  std::string get_param_value(std::string_view name) const;
};

// Bytes of a file read on demand while the reply is written, so a large file never sits in
// memory. `read` fills `into` with up to its size of bytes from `offset` and gives how many.
struct FileWindow {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::function<std::size_t(std::uint64_t offset, char* into, std::size_t size)> read;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  std::shared_ptr<FileWindow> file;  // when set, the body is these bytes instead

  bool has_header(std::string_view name) const;
  // Replaces every value of the header with one.
  void set_header(const std::string& name, const std::string& value);
  void set_content(std::string content, const std::string& content_type);
  void set_file(std::shared_ptr<FileWindow> window, const std::string& content_type);
  // 302 to `location`.
  void set_redirect(const std::string& location);
};

// Takes a request's body piece by piece while it arrives, so a large body never sits in memory.
// Made for one request once its head passed the route's checks; the server hands it to the
// route's handler with the request when the body is whole. Dropping it undoes what it began.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The next piece of the body; a response refuses the request and ends the reading.
  virtual std::optional<Response> take(std::string_view piece) = 0;
};

// Parameters of a query or a form-encoded body: name=value pairs split on "&", "+" read as a
// blank, percent escapes decoded to bytes.
Params parse_params(std::string_view text);

}  // namespace kavun::services::http
