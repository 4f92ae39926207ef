#include "brotli_decode.h"

#include <brotli/decode.h>

#include <memory>

namespace platform::assets_detail {

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out;
  std::size_t available_in = data.size();
  const std::uint8_t* next_in = data.data();
  std::uint8_t buffer[16384];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the data is not what was stored.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace platform::assets_detail
