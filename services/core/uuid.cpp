/*
 * Makes random version-4 UUID text and checks whether a text has the UUID shape. new_uuid fills 16
 * bytes from a per-thread random_device and sets the version and variant bits. is_uuid checks only
 * the length, the dash positions and the hex digits.
 */
#include "core/uuid.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <random>

namespace kavun::services {

std::string new_uuid() {
  // The system's random source (getrandom), so ids cannot be guessed from earlier ones.
  thread_local std::random_device device;
  std::array<std::uint8_t, 16> bytes{};
  // Each 32-bit draw fills four bytes, lowest byte first, and 16 is a multiple of 4.
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t word = device();
    for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // The high nibble of byte 6 becomes 4, the version. Byte 8's top two bits become 10, the RFC
  // 4122 variant.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups: 32 digits plus 4 dashes make
    // 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace kavun::services
