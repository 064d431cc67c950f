/*
 * Parses the sync frame header of AC-3 and E-AC-3. readDolbyFrame checks the sync word, reads the
 * bsid from byte 5 to choose a syntax, and hands a bit reader placed just after the sync word to
 * readAc3 or readEac3. Each of these reads its fields in stream order, skipping the optional
 * fields it does not keep so that later fields land on the right bits. channelCount turns the
 * resulting location bits into a channel count.
 */
#include "framing/dolby_frame.h"

#include <array>
#include <bit>

#include "base/bit_reader.h"
#include "ps/dolby_digital_rates.h"

namespace tarnwick::framing {
namespace {

// Bits of the E-AC-3 channel map, each naming one loudspeaker location.
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kCentre = 0x4000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kLeftSurround = 0x1000;
constexpr std::uint16_t kRightSurround = 0x0800;
constexpr std::uint16_t kCentreSurround = 0x0100;
constexpr std::uint16_t kLfe = 0x0001;
// The channel map's bits that stand for a pair of loudspeakers.
constexpr std::uint16_t kPairs = 0x0400 | 0x0200 | 0x0040 | 0x0020 | 0x0010 | 0x0004;

// By acmod: 1+1 (two independent channels, on the left and right outputs),
// 1/0, 2/0, 3/0, 2/1, 3/1, 2/2, 3/2.
constexpr std::array<std::uint16_t, 8> kModeLocations = {
    kLeft | kRight,
    kCentre,
    kLeft | kRight,
    kLeft | kCentre | kRight,
    kLeft | kRight | kCentreSurround,
    kLeft | kCentre | kRight | kCentreSurround,
    kLeft | kRight | kLeftSurround | kRightSurround,
    kLeft | kCentre | kRight | kLeftSurround | kRightSurround,
};

// The half rates of E-AC-3's fscod2.
constexpr std::array<int, 3> kReducedRates = {24000, 22050, 16000};
// By numblkscod: audio blocks per frame, each holding 256 samples.
constexpr std::array<int, 4> kBlocks = {1, 2, 3, 6};

// The reader starts at crc1, the field right after the sync word.
std::optional<DolbyFrame> readAc3(BitReader& bits, unsigned bsid) {
    DolbyFrame frame;
    bits.bits(16);  // crc1
    const unsigned fscod = bits.bits(2);
    const unsigned frmsizecod = bits.bits(6);
    // A rate code whose table entry is 0, or a size code past the bit rate table, cannot belong to
    // a frame.
    if (kAudioSampleRates[fscod] == 0 || frmsizecod / 2 >= kAudioBitRates.size()) {
        return std::nullopt;
    }
    const std::int64_t bitRate = kAudioBitRates[frmsizecod / 2];
    const std::int64_t rate = kAudioSampleRates[fscod];
    // 1536 samples of 16-bit words: bit/s * 1536 / rate / 16; at 44.1 kHz
    // the odd codes carry one word more, which the rounding down lost.
    const std::int64_t words = bitRate * 96 / rate + (fscod == 1 ? (frmsizecod & 1) : 0);
    frame.size = static_cast<std::size_t>(words) * 2;
    // bsid 9 and 10 are the half- and quarter-rate forms.
    frame.sampleRate = static_cast<int>(rate) >> (bsid > 8 ? bsid - 8 : 0);
    frame.samples = 1536;
    // The bsid is read again only to move past it, since it was already taken from byte 5.
    bits.bits(5);  // bsid
    bits.bits(3);  // bsmod
    const unsigned acmod = bits.bits(3);
    // cmixlev is present when acmod is odd and not 1, surmixlev when acmod's surround bit 4 is
    // set, and dsurmod only for 2/0. Each must be skipped so that the next bit read is lfeon.
    if ((acmod & 1) != 0 && acmod != 1) {
        bits.bits(2);  // cmixlev
    }
    if ((acmod & 4) != 0) {
        bits.bits(2);  // surmixlev
    }
    if (acmod == 2) {
        bits.bits(2);  // dsurmod
    }
    frame.locations = kModeLocations[acmod] | (bits.bit() != 0 ? kLfe : 0);
    return frame;
}

std::optional<DolbyFrame> readEac3(BitReader& bits) {
    DolbyFrame frame;
    frame.enhanced = true;
    // A strmtyp of 3 is rejected.
    const unsigned strmtyp = bits.bits(2);
    if (strmtyp == 3) {
        return std::nullopt;
    }
    frame.dependent = strmtyp == 1;
    frame.substreamId = static_cast<int>(bits.bits(3));
    // frmsiz holds the frame size in 16-bit words, minus one: 767 gives 1536 bytes.
    frame.size = (bits.bits(11) + 1) * 2;
    const unsigned fscod = bits.bits(2);
    // fscod 3 marks a half rate chosen by fscod2. Such a frame has no numblkscod field and always
    // holds six blocks.
    if (fscod == 3) {
        const unsigned fscod2 = bits.bits(2);
        if (fscod2 == 3) {
            return std::nullopt;
        }
        frame.sampleRate = kReducedRates[fscod2];
        frame.samples = 6 * 256;
    } else {
        frame.sampleRate = kAudioSampleRates[fscod];
        // The two-bit index always lies within kBlocks.
        frame.samples = kBlocks[bits.bits(2)] * 256;
    }
    const unsigned acmod = bits.bits(3);
    const bool lfe = bits.bit() != 0;
    bits.bits(5);  // bsid
    bits.bits(5);  // dialnorm
    if (bits.bit() != 0) {
        bits.bits(8);  // compr
    }
    // Mode 1+1 carries a second dialnorm and an optional compr for its second channel.
    if (acmod == 0) {
        bits.bits(5);  // dialnorm2
        if (bits.bit() != 0) {
            bits.bits(8);  // compr2
        }
    }
    frame.locations = kModeLocations[acmod] | (lfe ? kLfe : 0);
    // A dependent frame's chanmape bit tells whether a 16-bit channel map follows; when it does,
    // the map replaces the locations taken from acmod and lfeon.
    if (frame.dependent && bits.bit() != 0) {
        frame.locations = static_cast<std::uint16_t>(bits.bits(16));
    }
    return frame;
}

}  // namespace

std::optional<DolbyFrame> readDolbyFrame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kDolbyHeaderBytes || bytes[0] != 0x0B || bytes[1] != 0x77) {
        return std::nullopt;
    }
    // The top five bits of byte 5 hold the bsid in both syntaxes. A bsid above 16 leaves frame
    // empty.
    const unsigned bsid = bytes[5] >> 3;
    BitReader bits(bytes.subspan(2));
    std::optional<DolbyFrame> frame;
    if (bsid <= 10) {
        frame = readAc3(bits, bsid);
    } else if (bsid <= 16) {
        frame = readEac3(bits);
    }
    // A frame holds at least its header and a CRC.
    if (!frame || bits.overrun() || frame->size < kDolbyHeaderBytes) {
        return std::nullopt;
    }
    return frame;
}

// Pair bits are counted once by the first popcount and once more by the second. 3/2 with LFE is
// 0xF801, giving 6 channels; adding the pair bit 0x0200 gives 7 + 1 = 8.
int channelCount(std::uint16_t locations) {
    return std::popcount(locations) + std::popcount(static_cast<std::uint16_t>(locations & kPairs));
}

}  // namespace tarnwick::framing
