#pragma once
// What the program's HTTP client is asked to do, and what it answers. Sign-in and updates use
// the same types and the same transfer rules (see easy_transfer.hpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kavun::http {

// Receives each chunk of a successful (2xx) reply's body and the total length when the server
// announced it. Answering false aborts the transfer.
using ChunkSink = std::function<bool(std::string_view chunk, std::optional<std::uint64_t> total)>;

struct FetchRequest {
  std::string url;
  std::vector<std::string> headers;      // "Name: value" lines
  std::optional<std::string> form_body;  // POSTed as a form when present; GET otherwise
  // Plain http for the address and its redirects; otherwise HTTPS only, redirects included.
  bool allow_plain_http = false;
  // Trust these certificate authorities instead of the system store (tests only).
  std::optional<std::filesystem::path> ca_file;
  // Bound for the whole transfer; without it only a stalled transfer (under 1 KiB/s for a
  // minute) gives up, as a large download may take long.
  std::optional<std::chrono::seconds> total_limit;
  std::size_t max_kept_body = 4 * 1024 * 1024;  // a body kept in memory larger than this fails
  std::string user_agent;                       // libcurl sends none when empty
  ChunkSink sink;          // streams the body of a 2xx reply instead of keeping it
  std::stop_token stop{};  // a transfer under way gives up when asked to stop
};

struct FetchReply {
  long status = 0;
  std::string body;  // empty when the body went to a sink
};

}  // namespace kavun::http
