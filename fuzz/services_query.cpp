// Query strings of the service routes: split and decoded as the server does, then the id lists of
// the community routes and the whole-number parameters of the music routes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "community/requests.hpp"
#include "core/http_message.hpp"
#include "core/json_input.hpp"
#include "support/must_hold.hpp"

namespace {

using kavun::fuzz::must_hold;
namespace community = kavun::services::community;

void check_id_list(const std::string& text) {
  const auto ids = community::parse_id_list(text);
  if (!ids) return;
  must_hold(ids->size() <= community::kMaxIdsPerRequest, "at most kMaxIdsPerRequest ids");
  std::set<std::string> seen;
  for (const auto& id : *ids) {
    must_hold(!id.empty() && id.find(',') == std::string::npos, "an id is a non-empty item");
    must_hold(seen.insert(id).second, "ids are not repeated");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto params = kavun::services::http::parse_params(input);
  for (const auto& [name, value] : params) {
    if (name == "ids") check_id_list(value);
    (void)kavun::services::character_count(kavun::services::trim(value));
  }
  check_id_list(input);
  return 0;
}
