#include "bundle/hashed_name.hpp"

#include <algorithm>
#include <cctype>

namespace kavun::bundle {
namespace {

constexpr std::string_view kStaticFolder = "/assets/";
constexpr size_t kHashLength = 8;  // the UI build names files "<name>-<8 characters>.<ext>"

bool is_hash_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

}  // namespace

bool has_content_hash(std::string_view key) {
  if (!key.starts_with(kStaticFolder)) return false;
  const std::string_view name = key.substr(kStaticFolder.size());
  const size_t dot = name.rfind('.');
  // At least one character of name, the dash and the hash before the extension.
  if (name.find('/') != std::string_view::npos || dot == std::string_view::npos ||
      dot < kHashLength + 2 || name[dot - kHashLength - 1] != '-') {
    return false;
  }
  const std::string_view hash = name.substr(dot - kHashLength, kHashLength);
  return std::all_of(hash.begin(), hash.end(), is_hash_character);
}

}  // namespace kavun::bundle
