/*
 * Builds the byte image of a WAV header whose length depends only on the format, so a placeholder
 * written first can later be overwritten in place. The Writer appends little-endian fields to a
 * vector. extensible() chooses between the plain and the extensible format chunk, and fmtBytes
 * lets wavHeaderSize and wavHeader agree on the length. The computed RIFF size decides between
 * RIFF and RF64. The 28-byte slot after "WAVE" is a JUNK chunk in RIFF and the ds64 chunk in RF64.
 */
#include "mux/wav_header.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarnwick {

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kPlainFmtBytes = 16;
constexpr std::uint32_t kExtensibleFmtBytes = 40;
constexpr std::uint16_t kExtensionBytes = 22;
// riff size, data size, sample count (8 bytes each), table length (4).
constexpr std::uint32_t kDs64Bytes = 28;
// Written into the 32-bit size fields of an RF64 header, whose real sizes are in ds64.
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;
// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr std::array<std::uint8_t, 16> kSubtypePcm = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Speaker position bits.
constexpr std::uint32_t kFrontLeft = 0x1;
constexpr std::uint32_t kFrontRight = 0x2;
constexpr std::uint32_t kFrontCenter = 0x4;
constexpr std::uint32_t kLowFrequency = 0x8;
constexpr std::uint32_t kBackLeft = 0x10;
constexpr std::uint32_t kBackRight = 0x20;
constexpr std::uint32_t kBackCenter = 0x100;
constexpr std::uint32_t kSideLeft = 0x200;
constexpr std::uint32_t kSideRight = 0x400;

// Extensible for more than two channels, for containers above 16 bits, or when the valid bits are
// fewer than the container's; 24-bit stereo is therefore extensible.
bool extensible(const WavFormat& format) {
    return format.channels > 2 || format.containerBits > 16 ||
           format.validBits != format.containerBits;
}

std::uint32_t fmtBytes(const WavFormat& format) {
    return extensible(format) ? kExtensibleFmtBytes : kPlainFmtBytes;
}

// Holds a reference to the caller's vector, which must outlive it.
class Writer {
  public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    void tag(std::string_view fourcc) { out_.insert(out_.end(), fourcc.begin(), fourcc.end()); }
    void u16(std::uint32_t value) { little(value, 2); }
    void u32(std::uint32_t value) { little(value, 4); }
    void u64(std::uint64_t value) { little(value, 8); }
    void bytes(const std::uint8_t* data, std::size_t count) {
        out_.insert(out_.end(), data, data + count);
    }

  private:
    // Lowest byte first, truncated to `count` bytes: 0x1234 with count 2 gives 0x34, 0x12.
    void little(std::uint64_t value, int count) {
        for (int n = 0; n < count; ++n) {
            out_.push_back(static_cast<std::uint8_t>(value >> (8 * n)));
        }
    }
    std::vector<std::uint8_t>& out_;
};

}  // namespace

// Counts outside 1 to 8 give a mask of 0.
std::uint32_t defaultChannelMask(int channels) {
    constexpr std::uint32_t kStereo = kFrontLeft | kFrontRight;
    switch (channels) {
        case 1:
            return kFrontCenter;
        case 2:
            return kStereo;
        case 3:
            return kStereo | kFrontCenter;
        case 4:
            return kStereo | kBackLeft | kBackRight;
        case 5:
            return kStereo | kFrontCenter | kBackLeft | kBackRight;
        case 6:
            return kStereo | kFrontCenter | kLowFrequency | kBackLeft | kBackRight;
        case 7:
            return kStereo | kFrontCenter | kLowFrequency | kBackCenter | kSideLeft | kSideRight;
        case 8:
            return kStereo | kFrontCenter | kLowFrequency | kBackLeft | kBackRight | kSideLeft |
                   kSideRight;
        default:
            return 0;
    }
}

// 12 for RIFF/size/WAVE, 8 + 28 for JUNK or ds64, 8 + the fmt body and 8 for the data head: 80
// bytes plain, 104 extensible.
std::size_t wavHeaderSize(const WavFormat& format) {
    return 12 + (8 + kDs64Bytes) + (8 + fmtBytes(format)) + 8;
}

std::vector<std::uint8_t> wavHeader(const WavFormat& format, std::uint64_t dataBytes,
                                    std::uint64_t largestRiffSize) {
    const std::uint64_t pad = dataBytes % 2;
    // The RIFF size excludes its first 8 bytes. Plain format with 1001 data bytes: 80 - 8 + 1001 +
    // 1 = 1074.
    const std::uint64_t riffSize = wavHeaderSize(format) - 8 + dataBytes + pad;
    // The min lets a caller lower the limit but never raise it past the RIFF limit.
    const bool rf64 = riffSize > std::min(largestRiffSize, kLargestRiffSize);

    std::vector<std::uint8_t> header;
    header.reserve(wavHeaderSize(format));
    Writer w(header);
    w.tag(rf64 ? "RF64" : "RIFF");
    w.u32(rf64 ? kSizeInDs64 : static_cast<std::uint32_t>(riffSize));
    w.tag("WAVE");

    w.tag(rf64 ? "ds64" : "JUNK");
    w.u32(kDs64Bytes);
    // In RIFF the JUNK body is all zeros, of the same length as ds64, so placeholder and final
    // header line up.
    w.u64(rf64 ? riffSize : 0);
    w.u64(rf64 ? dataBytes : 0);
    // A block alignment of 0 gives 0 frames instead of a division by zero.
    const auto frames =
        format.blockAlign() > 0 ? dataBytes / static_cast<std::uint64_t>(format.blockAlign()) : 0;
    w.u64(rf64 ? frames : 0);
    w.u32(0);  // no table of other chunk sizes

    const auto blockAlign = static_cast<std::uint32_t>(format.blockAlign());
    w.tag("fmt ");
    w.u32(fmtBytes(format));
    w.u16(extensible(format) ? kFormatExtensible : kFormatPcm);
    w.u16(static_cast<std::uint32_t>(format.channels));
    w.u32(static_cast<std::uint32_t>(format.sampleRate));
    // Byte rate is sample rate times block alignment: 48000 × 4 = 192000 for 16-bit stereo.
    w.u32(static_cast<std::uint32_t>(format.sampleRate) * blockAlign);
    w.u16(blockAlign);
    w.u16(static_cast<std::uint32_t>(format.containerBits));
    if (extensible(format)) {
        // The 22 extension bytes are valid bits (2), channel mask (4) and subtype (16).
        w.u16(kExtensionBytes);
        w.u16(static_cast<std::uint32_t>(format.validBits));
        w.u32(format.channelMask);
        w.bytes(kSubtypePcm.data(), kSubtypePcm.size());
    }

    w.tag("data");
    w.u32(rf64 ? kSizeInDs64 : static_cast<std::uint32_t>(dataBytes));
    return header;
}

}  // namespace tarnwick
