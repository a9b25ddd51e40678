// Brotli compression of the embedded web files, at the settings the host's decoder expects.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brivel::tools {

// Every embedded stream declares a 22-bit window.
inline constexpr int kAssetWindowBits = 22;
inline constexpr int kAssetQuality = 11;

std::vector<std::uint8_t> compressAsset(std::span<const std::uint8_t> bytes, int quality = kAssetQuality);

}  // namespace brivel::tools
