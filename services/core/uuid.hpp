#pragma once
// Random (version 4) UUIDs for new records, and the check that a text is one.
#include <string>
#include <string_view>

namespace kavun::services {

std::string new_uuid();

// True for 8-4-4-4-12 hexadecimal digits, letters in either case.
bool is_uuid(std::string_view text);

}  // namespace kavun::services
