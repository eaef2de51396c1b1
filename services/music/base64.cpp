/*
 * Decodes base64 text in groups of four characters, each group giving three bytes. One or two
 * bytes are dropped from the last group according to its padding.
 */
#include "music/base64.hpp"

#include <array>

namespace kavun::services::music {
namespace {

// Maps every byte value to its 6-bit digit. Anything outside the alphabet maps to -1, including
// "=".
constexpr std::array<int, 256> make_table() {
  std::array<int, 256> table{};
  for (auto& value : table) value = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  static constexpr auto kTable = make_table();
  // A length that is not a multiple of 4 is refused; empty text passes and gives empty bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    for (std::size_t j = 0; j < 4; ++j) {
      // Padding counts as 0 only in the last group's trailing places; an "=" anywhere else looks
      // up -1 and fails.
      const bool pad = last && j >= 4 - padding;
      values[j] = pad ? 0 : kTable[static_cast<unsigned char>(text[i + j])];
      if (values[j] < 0) return std::nullopt;
    }
    const unsigned triple = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    bytes.push_back(static_cast<char>((triple >> 16) & 0xFF));
    // With two padding characters only the first byte of the last group is kept, and with one only
    // the first two.
    if (!(last && padding == 2)) bytes.push_back(static_cast<char>((triple >> 8) & 0xFF));
    if (!(last && padding >= 1)) bytes.push_back(static_cast<char>(triple & 0xFF));
  }
  return bytes;
}

}  // namespace kavun::services::music
