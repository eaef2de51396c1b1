#pragma once
#include <optional>
#include <span>
#include <string>

namespace kavun::bundle {

std::string brotli_compress(std::span<const unsigned char> data);
// Streams the decompression into a buffer first sized to the compressed length.
// Corrupt input gives nothing.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> data);

}  // namespace kavun::bundle
