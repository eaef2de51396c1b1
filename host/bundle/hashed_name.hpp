#pragma once
#include <string_view>

namespace kavun::bundle {

// Whether a bundle key names a file of the UI build's static folder whose name carries its
// content hash ("/assets/main-kojAja3b.js"): such a file never changes under its name, so
// clients may keep it for good.
bool has_content_hash(std::string_view key);

}  // namespace kavun::bundle
