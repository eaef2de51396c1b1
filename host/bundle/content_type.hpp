#pragma once
#include <string>
#include <string_view>

namespace kavun::bundle {

// The content type of a file: from its first bytes when they carry a known signature,
// otherwise from the path's extension; "application/octet-stream" when neither tells.
std::string content_type_for(std::string_view path, std::string_view content);

}  // namespace kavun::bundle
