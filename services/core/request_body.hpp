#pragma once
// The body of a request as the parser reads it: into a text, or, once the route gave it a
// sink, piece by piece into that sink as the bytes arrive (nothing of it is kept here). The
// parser owns this value for one request; a sink's refusal is kept for the server to answer.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <boost/system/errc.hpp>

#include "core/http_message.hpp"

namespace kavun::services {

struct RequestBody {
  struct value_type {
    std::string text;
    std::shared_ptr<http::BodySink> sink;
    std::optional<http::Response> refusal;  // set when the sink refused a piece
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, boost::system::error_code& error) {
      // Room for a small declared body at once; a large one grows as it arrives (the route's
      // limit bounds it, and a streamed one never lands here).
      constexpr std::uint64_t kReserveAtMost = 64 * 1024;
      if (length) body_.text.reserve(static_cast<std::size_t>(std::min(*length, kReserveAtMost)));
      error = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::system::error_code& error) {
      error = {};
      std::size_t taken = 0;
      for (const auto piece : boost::beast::buffers_range_ref(buffers)) {
        const std::string_view bytes(static_cast<const char*>(piece.data()), piece.size());
        if (body_.sink) {
          if (auto refused = body_.sink->take(bytes)) {
            body_.refusal = std::move(refused);
            error = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
            return taken;
          }
        } else {
          body_.text.append(bytes);
        }
        taken += bytes.size();
      }
      return taken;
    }

    void finish(boost::system::error_code& error) { error = {}; }

   private:
    value_type& body_;
  };
};

}  // namespace kavun::services
