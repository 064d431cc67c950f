#include "framing/truehd_unit.h"

#include <array>

#include "base/bit_reader.h"

namespace tarnwick::framing {
namespace {

constexpr std::size_t kHeadBytes = 4;
constexpr std::size_t kMajorSyncBytes = 28;

// Channels of the 13 bits of a TrueHD channel assignment, lowest bit first:
// L/R, C, LFE, Ls/Rs, Tfl/Tfr, Lsc/Rsc, Lbs/Rbs, Cs, Ts, Lsd/Rsd, Lw/Rw, Cvh,
// LFE2.
constexpr std::array<int, 13> kAssignmentChannels = {2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1};
// Channels of the MLP channel assignments.
constexpr std::array<int, 21> kMlpChannels = {1, 2, 3, 4, 3, 4, 5, 3, 4, 5, 4,
                                              5, 6, 4, 5, 4, 5, 6, 5, 5, 6};

int assignedChannels(std::uint32_t assignment) {
    int channels = 0;
    for (std::size_t bit = 0; bit < kAssignmentChannels.size(); ++bit) {
        if ((assignment >> bit & 1) != 0) {
            channels += kAssignmentChannels[bit];
        }
    }
    return channels;
}

// 48 or 44.1 kHz times 1, 2 or 4; 0 for the reserved codes.
int rateOf(unsigned code) {
    if ((code & 7) > 2 || code > 10) {
        return 0;
    }
    return ((code & 8) != 0 ? 44100 : 48000) << (code & 7);
}

}  // namespace

std::size_t accessUnitLength(std::span<const std::uint8_t> unit) {
    return (static_cast<std::size_t>(unit[0] & 0x0F) << 8 | unit[1]) * 2;
}

bool hasMajorSync(std::span<const std::uint8_t> unit) {
    return unit.size() >= 8 && unit[4] == 0xF8 && unit[5] == 0x72 && unit[6] == 0x6F &&
           (unit[7] == 0xBA || unit[7] == 0xBB);
}

std::optional<MajorSync> readMajorSync(std::span<const std::uint8_t> unit) {
    if (!hasMajorSync(unit) || unit.size() < kHeadBytes + kMajorSyncBytes) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> sync = unit.subspan(kHeadBytes);
    MajorSync major;
    major.trueHd = sync[3] == 0xBA;
    BitReader bits(sync.subspan(4));
    unsigned rateCode = 0;
    if (major.trueHd) {
        rateCode = bits.bits(4);
        bits.bits(4);  // flags
        bits.bits(4);  // channel modifiers of the 2- and 6-channel presentations
        const std::uint32_t sixChannel = bits.bits(5);
        bits.bits(2);  // channel modifier of the 8-channel presentation
        const std::uint32_t eightChannel = bits.bits(13);
        major.channels = assignedChannels(eightChannel != 0 ? eightChannel : sixChannel);
    } else {
        bits.bits(8);  // quantization of the two channel groups
        rateCode = bits.bits(4);
        bits.bits(4);   // rate of the second group
        bits.bits(11);  // reserved
        const std::uint32_t assignment = bits.bits(5);
        major.channels = assignment < kMlpChannels.size() ? kMlpChannels[assignment] : 0;
    }
    major.sampleRate = rateOf(rateCode);
    major.samples = 40 << (rateCode & 7);
    major.substreams = sync[16] >> 4;
    major.size = kMajorSyncBytes;
    if (major.trueHd && (sync[25] & 1) != 0) {
        major.size += 2 + static_cast<std::size_t>(sync[26] >> 4) * 2;  // extensions
    }
    if (major.sampleRate == 0 || major.channels == 0 || major.substreams == 0) {
        return std::nullopt;
    }
    return major;
}

std::optional<bool> parityHolds(std::span<const std::uint8_t> unit, std::size_t majorSyncSize,
                                int substreams) {
    if (unit.size() < kHeadBytes) {
        return std::nullopt;
    }
    std::uint8_t parity = unit[0] ^ unit[1] ^ unit[2] ^ unit[3];
    std::size_t at = kHeadBytes + majorSyncSize;
    for (int n = 0; n < substreams; ++n) {
        if (at + 2 > unit.size()) {
            return std::nullopt;
        }
        // An extra word follows when the entry's top bit says so.
        const std::size_t entry = (unit[at] & 0x80) != 0 ? 4 : 2;
        if (at + entry > unit.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 0; k < entry; ++k) {
            parity ^= unit[at + k];
        }
        at += entry;
    }
    return ((parity >> 4 ^ parity) & 0x0F) == 0x0F;
}

}  // namespace tarnwick::framing
