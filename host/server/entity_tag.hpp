#pragma once
#include <string_view>

namespace kavun::server {

// Whether an If-None-Match value names `tag` (a quoted entity tag) or is "*": the client's
// copy is current and a 304 answers it. Tags compare weakly, as RFC 9110 asks for this header.
bool none_match_hits(std::string_view if_none_match, std::string_view tag);

}  // namespace kavun::server
