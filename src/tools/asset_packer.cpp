/*
 * Compresses one embedded file with Brotli at the given quality and the shared window size, then
 * trims a worst-case-sized buffer to the bytes written.
 */
#include "asset_packer.h"

#include <brotli/encode.h>

#include <stdexcept>

namespace brivel::tools {

std::vector<std::uint8_t> compressAsset(std::span<const std::uint8_t> bytes, int quality) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, kAssetWindowBits, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                             out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace brivel::tools
