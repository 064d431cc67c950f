#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::framing {

// A DTS core frame's header (sync word 7F FE 80 01, the 16-bit big-endian
// form that discs carry).
struct DtsCoreFrame {
    std::size_t size = 0;  // bytes, sync word included
    int samples = 0;       // per frame: 32 per PCM sample block
    int sampleRate = 0;
    int channels = 0;       // of the coding mode, the LFE channel included
    int bitsPerSample = 0;  // of the source PCM; 0 when not stated
};

// Enough bytes for the core header fields and the extension substream's size.
inline constexpr std::size_t kDtsHeaderBytes = 16;

// The core frame whose header starts `bytes` (at least kDtsHeaderBytes);
// nullopt without the sync word or for a header no frame can have.
std::optional<DtsCoreFrame> readDtsCoreFrame(std::span<const std::uint8_t> bytes);

// The size of the DTS-HD extension substream (sync word 64 58 20 25) whose
// header starts `bytes` (at least kDtsHeaderBytes); nullopt without the
// sync word.
std::optional<std::size_t> readDtsExtensionSize(std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::framing
