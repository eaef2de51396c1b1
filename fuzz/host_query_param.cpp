// The sign-in callback's request line, as the browser's redirect sends it to the loopback
// listener: query parameter extraction and its decoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/query_param.hpp"
#include "common/percent_encoding.hpp"
#include "support/must_hold.hpp"
#include "support/utf8.hpp"

namespace {

using kavun::fuzz::must_hold;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const std::string_view name : {"code", "state", "error", ""}) {
    const auto value = kavun::auth::extract_query_param(input, name);
    if (value) must_hold(kavun::fuzz::is_utf8(*value), "an extracted value is valid UTF-8");
  }
  // Round trip: a value encoded into a callback line is extracted as it was, when it is UTF-8.
  if (kavun::fuzz::is_utf8(input)) {
    const std::string line =
        "GET /callback?state=s&code=" + kavun::percent_encode_component(input) +
        "&scope=x HTTP/1.1\r\n";
    const auto code = kavun::auth::extract_query_param(line, "code");
    must_hold(code && *code == input, "an encoded value is extracted as it was");
  }
  return 0;
}
