/*
 * Pure string helpers for '/'-separated paths and names; nothing touches the file system.
 */
#include "files/file_names.hpp"

namespace kavun::files {

std::optional<std::string> file_name_of(std::string_view path) {
  // Walk the "/"-separated pieces; empty pieces (repeated or trailing "/") and "." say nothing.
  std::string_view last;
  size_t start = 0;
  // The <= runs one more pass for the piece after the last '/': 'a/b/./' gives a, b, '.' and an
  // empty piece, leaving b; '/' leaves nothing.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    if (!piece.empty() && piece != ".") last = piece;
    start = end + 1;
  }
  if (last.empty() || last == "..") return std::nullopt;
  return std::string(last);
}

NameParts split_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  // dot == 0 keeps '.mp3' whole as the stem; 'a.' splits into 'a' and an empty extension.
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string numbered_name(std::string_view name, unsigned n) {
  const NameParts parts = split_name(name);
  std::string numbered = parts.stem + "_" + std::to_string(n);
  // An empty extension is dropped, so 'a.' with n = 2 becomes 'a_2'.
  if (parts.extension && !parts.extension->empty()) numbered += "." + *parts.extension;
  return numbered;
}

}  // namespace kavun::files
