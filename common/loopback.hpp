#pragma once
// The one rule for "this machine" in an address: a literal IPv4 address in 127.0.0.0/8, the
// IPv6 loopback address ::1 (in any spelling, with or without brackets), or the name
// "localhost". Other names are refused even when they look like one (127.example, or
// 127.0.0.1.evil.example), since they could resolve anywhere.
#include <string_view>

namespace kavun {

bool is_loopback_host(std::string_view host);

}  // namespace kavun
