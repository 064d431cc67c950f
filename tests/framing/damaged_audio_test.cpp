// The coded audio framers on streams damaged at random (bytes changed,
// frames cut, garbage put in), with a time stamp on every frame's packet:
// whatever they make of the damage, the whole frames after it come out
// with their own stamps, the warnings name each kind of damage once, and
// nothing undamaged far from the damage is lost.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/framing/audio_frames.h"
#include "tests/framing/framer_run.h"

namespace tarnwick::framing::test {
namespace {

using sample::operator+;

struct Format {
    const char* name;
    AudioCoding coding;
    std::vector<Bytes> blocks;
    std::vector<bool> mustSurvive;  // when it and its neighbours are whole
};

Format dolby() {
    Format format{"Dolby Digital Plus", AudioCoding::DolbyDigitalPlus, {}, {}};
    for (int n = 0; n < 60; ++n) {
        const auto fill = static_cast<std::uint8_t>(n);
        format.blocks.push_back(n % 2 == 0
                                    ? ac3Frame({0, 4, 7, true}, fill) +
                                          eac3Frame({1, 0, 90, 0, 3, 2, false, 0x0200}, fill)
                                    : ac3Frame({0, 4, 7, true}, fill) +
                                          eac3Frame({1, 0, 70, 0, 3, 2, false, 0x0200}, fill));
        format.mustSurvive.push_back(true);
    }
    return format;
}

Format dts() {
    Format format{"DTS-HD", AudioCoding::DtsHd, {}, {}};
    for (int n = 0; n < 60; ++n) {
        const auto fill = static_cast<std::uint8_t>(n);
        format.blocks.push_back(dtsCoreFrame({15, 300, 9, 13, 1, 0}, fill) +
                                dtsExtension(80 + 2 * static_cast<std::size_t>(n % 5), fill));
        format.mustSurvive.push_back(true);
    }
    return format;
}

// Units without a sync word of their own come back only from the next
// major sync on: only the major syncs must survive.
Format trueHd() {
    Format format{"TrueHD", AudioCoding::Mlp, {}, {}};
    for (int n = 0; n < 60; ++n) {
        format.blocks.push_back(
            trueHdUnit({n % 8 == 0, true, 0, 0x0F, 40 + 2 * static_cast<std::size_t>(n % 7)},
                       static_cast<std::uint8_t>(n)));
        format.mustSurvive.push_back(n % 8 == 0);
    }
    return format;
}

TEST(DamagedAudio, WholeFramesAfterDamageKeepTheirOwnStamps) {
    for (const Format& format : {dolby(), dts(), trueHd()}) {
        for (std::uint32_t seed = 1; seed <= 200; ++seed) {
            SCOPED_TRACE(std::string(format.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            const auto below = [&random](std::size_t n) {
                return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
            };
            std::vector<TestPacket> packets;
            std::vector<bool> damaged(format.blocks.size(), false);
            for (std::size_t n = 0; n < format.blocks.size(); ++n) {
                Bytes payload = format.blocks[n];
                if (n > 0 && below(6) == 0) {
                    damaged[n] = true;
                    switch (below(4)) {
                        case 0:  // bytes changed, the header's among them
                            for (int k = 0; k < 3; ++k) {
                                payload[below(std::min<std::size_t>(payload.size(), 24))] ^=
                                    static_cast<std::uint8_t>(1 + below(255));
                            }
                            break;
                        case 1:  // cut
                            payload.resize(below(payload.size()));
                            break;
                        case 2:  // garbage in front of the frame
                            for (std::size_t k = below(40) + 1; k > 0; --k) {
                                payload.insert(payload.begin(),
                                               static_cast<std::uint8_t>(below(256)));
                            }
                            break;
                        default:  // garbage that starts like a sync word
                            payload.insert(payload.begin(), format.blocks[n].begin(),
                                           format.blocks[n].begin() + 8);
                            break;
                    }
                }
                packets.push_back({static_cast<std::uint32_t>(9000 + 3000 * n), payload, {}});
            }
            const auto out = runFramer({StreamKind::Audio, VideoCoding::Mpeg2, format.coding},
                                       packets, 1 + below(300));

            std::set<std::size_t> found;
            for (const FramedBlock& block : out.blocks) {
                for (std::size_t n = 0; n < format.blocks.size(); ++n) {
                    if (block.bytes == format.blocks[n]) {
                        EXPECT_EQ(block.timeNs, ticksNs(9000 + 3000 * static_cast<int>(n)))
                            << "block " << n;
                        found.insert(n);
                    }
                }
            }
            bool anyDamage = false;
            for (std::size_t n = 0; n < format.blocks.size(); ++n) {
                anyDamage = anyDamage || damaged[n];
                const bool neighboursWhole =
                    (n == 0 || !damaged[n - 1]) && (n + 1 == damaged.size() || !damaged[n + 1]);
                if (format.mustSurvive[n] && !damaged[n] && neighboursWhole) {
                    EXPECT_TRUE(found.contains(n)) << "block " << n << " lost";
                }
            }
            std::set<std::string> kinds;
            for (const std::string& warning : out.warnings) {
                EXPECT_TRUE(kinds.insert(warning.substr(warning.find(": ") + 2)).second) << warning;
            }
            EXPECT_LE(out.warnings.size(), 4u);
            if (!anyDamage) {
                EXPECT_TRUE(out.warnings.empty());
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick::framing::test
