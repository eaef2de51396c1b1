/*
 * Encodes and decodes Base64 through one bit-buffer encoder and one decoder, each given the
 * alphabet or its value table. The public pairs differ in padding. The standard forms write "="
 * and demand a length that is a multiple of four. The URL-safe forms write none and drop any
 * trailing "=". Decoding answers nothing on any byte outside the alphabet.
 */
#include "common/base64.hpp"

#include <array>
#include <cstdint>

namespace kavun {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of each byte in an alphabet, -1 for bytes outside it.
constexpr std::array<int, 256> values_of(std::string_view alphabet) {
  std::array<int, 256> table{};
  // Every byte starts as -1, since a zeroed table would read any foreign byte as the value of "A".
  for (auto& value : table) value = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}

std::string encode(std::string_view bytes, std::string_view alphabet, bool padded) {
  std::string text;
  // Four characters per started group of three bytes: 5 bytes reserve 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      text.push_back(alphabet[(buffer >> bits) & 0x3F]);
    }
  }
  // Leftover bits are shifted up to a full character: "Ma" leaves 4 bits, giving a third
  // character, and padding adds one "=".
  if (bits > 0) text.push_back(alphabet[(buffer << (6 - bits)) & 0x3F]);
  while (padded && text.size() % 4 != 0) text.push_back('=');
  return text;
}

// Unpadded groups of characters; the bits left over after the last whole byte are dropped.
std::optional<std::string> decode(std::string_view text, const std::array<int, 256>& values) {
  // A single leftover character carries only 6 bits, never a whole byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const int value = values[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStandard, true); }

std::optional<std::string> base64_decode(std::string_view text) {
  static constexpr auto kValues = values_of(kStandard);
  if (text.size() % 4 != 0) return std::nullopt;
  // The length is checked before stripping, so padding counts toward the multiple of four; a third
  // "=" stays and decode refuses it.
  for (int pad = 0; pad < 2 && !text.empty() && text.back() == '='; ++pad) text.remove_suffix(1);
  return decode(text, kValues);
}

std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

std::optional<std::string> base64url_decode(std::string_view text) {
  static constexpr auto kValues = values_of(kUrlSafe);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  return decode(text, kValues);
}

}  // namespace kavun
