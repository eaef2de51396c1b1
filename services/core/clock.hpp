#pragma once
// The wall clock as whole units since the Unix epoch: milliseconds for stored times, seconds for
// token lifetimes.
#include <cstdint>

namespace kavun::services {

std::int64_t now_ms();
std::int64_t now_seconds();

}  // namespace kavun::services
