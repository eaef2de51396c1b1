/*
 * Wraps the Brotli library: one-shot compression at the highest quality, and streaming
 * decompression into a buffer that doubles until the whole stream fits.
 */
#include "bundle/brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>

namespace kavun::bundle {

std::string brotli_compress(std::span<const unsigned char> data) {
  // The encoder's upper bound guarantees the whole output fits in one call, and size is updated to
  // the bytes actually written.
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                                        BROTLI_MODE_GENERIC, data.size(), data.data(), &size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // Failure gives an empty string.
  if (!ok) return {};
  out.resize(size);
  return out;
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  // At least 64 bytes, so empty or tiny input still has room for the decoder to write into.
  std::string out(std::max<size_t>(data.size(), 64), '\0');
  size_t available_in = data.size();
  const uint8_t* next_in = data.data();
  size_t written = 0;
  for (;;) {
    size_t available_out = out.size() - written;
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + written);
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // available_out is what is left free, so the total written is the buffer size minus it.
    written = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      out.resize(written);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // The decoder keeps its place in the stream, so the loop resumes at the end of the bytes
      // already written.
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt;  // error, or input ended before the stream did
  }
}

}  // namespace kavun::bundle
