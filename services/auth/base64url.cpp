/*
 * Converts between bytes and unpadded base64url text. Decoding strips trailing '=' first, then
 * feeds each character's 6-bit value into a bit buffer and emits a byte whenever 8 bits have
 * gathered. Encoding does the reverse, 8 bits in and 6 out, and ends with one zero-filled
 * character for any leftover bits. Bits that do not fill a whole byte are dropped on decode.
 */
#include "auth/base64url.hpp"

#include <array>
#include <cstdint>

namespace kavun::services::auth {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives -1 for every character outside the alphabet, including '+', '/' and a '=' that is not at
// the end.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> base64url_decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One leftover character carries only 6 bits, too few for a byte. Two or three leftover
  // characters give one or two bytes: 3 characters are 18 bits, which make two bytes with 2 bits
  // left over.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const int value = value_of(c);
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

std::string base64url_encode(std::string_view bytes) {
  std::string text;
  // Every 3 bytes give 4 characters, and the +2 rounds up a partial group: 1 byte gives 2
  // characters, 2 bytes give 3, and 3 bytes give 4.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      text.push_back(kAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  // Shifts the remaining 2 or 4 bits to the top of a 6-bit group, so that 1 byte (8 bits) ends as
  // two characters.
  if (bits > 0) text.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return text;
}

}  // namespace kavun::services::auth
