#pragma once
// Just enough HTML tag scanning for the bundle build: find inline script elements and
// mark inline style elements with the nonce placeholder.
#include <string>
#include <string_view>
#include <vector>

namespace kavun::bundle {

// Text content of every script element without a "src" attribute, in document order.
std::vector<std::string> inline_script_texts(std::string_view html);

// Adds nonce="<placeholder>" to every <style> element that has no nonce attribute.
std::string add_style_nonce_placeholders(std::string_view html, std::string_view placeholder);

}  // namespace kavun::bundle
