// Writes a small HD DVD layout for demonstrations, tests and benchmarks:
//   DIR/HVDVD_TS/FEATURE_1.EVO and FEATURE_2.EVO, a feature cut in two.
// Every stream carries recognisable synthetic data behind headers of its kind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/evo_builder.h"

namespace {

using tarnwick::test::Bytes;
using tarnwick::test::EvoMuxer;
using tarnwick::test::StreamSpec;
using tarnwick::test::operator+;
using tarnwick::test::operator+=;

constexpr std::uint64_t kFrameTicks = 3754;       // 24000/1001 pictures per second in 90 kHz
constexpr std::uint64_t kAudioFrameTicks = 2880;  // 1536 samples at 48 kHz
constexpr std::uint64_t kStartPts = 90000;

// A deterministic stream of bytes that holds no start code (00 00 01).
Bytes fill(std::size_t n, std::uint32_t& seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>((seed >> 24) | 0x10);
    }
    return out;
}

Bytes vc1Picture(int index, std::uint32_t& seed) {
    Bytes out;
    if (index % 12 == 0) {
        // Sequence header and entry point start codes; their fields are
        // placeholders, not a decodable header.
        out = {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, 0xCA, 0x3F, 0xB8, 0x22,
               0x0B, 0xF8, 0x00, 0x00, 0x01, 0x0E, 0x5A, 0xC7, 0xF9, 0xEF, 0x2F, 0x80};
    }
    Bytes frame = {0x00, 0x00, 0x01, 0x0D};
    frame += fill(index % 12 == 0 ? 60000 : 18000, seed);
    return out + frame;
}

// An E-AC-3 frame: sync word, strmtyp 0, frmsiz 767 (1536 bytes), fscod 0,
// numblkscod 3, acmod 7, lfeon 1, bsid 16.
Bytes ddPlusFrame(std::uint32_t& seed) {
    Bytes out = {0x0B, 0x77, 0x02, 0xFF, 0x3F, 0x80};
    out += fill(1536 - out.size(), seed);
    return out;
}

Bytes dtsHdFrame(std::uint32_t& seed) {
    Bytes out = {0x7F, 0xFE, 0x80, 0x01};
    return out + fill(2012, seed);
}

Bytes lpcmFrame(std::uint32_t& seed) {
    return fill(1920, seed);
}

Bytes mlpFrame(std::uint32_t& seed) {
    Bytes out = {0xF8, 0x72, 0x6F, 0xBA};
    return out + fill(1200, seed);
}

Bytes subpictureUnit(int index, std::uint32_t& seed) {
    const std::size_t size = 2600 + static_cast<std::size_t>(index % 3) * 700;
    Bytes out = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size), 0x00, 0x00};
    return out + fill(size - out.size(), seed);
}

void writeFeaturePart(const std::filesystem::path& path, int firstPicture, int pictures) {
    const StreamSpec video{0xFD, std::nullopt, 0x55};
    const std::vector<StreamSpec> audio = {
        {0xBD, 0xC0, std::nullopt},  // DD+ slot 0
        {0xBD, 0xC1, std::nullopt},  // DD+ slot 1
        {0xBD, 0x8A, std::nullopt},  // DTS-HD slot 2
        {0xBD, 0xA3, std::nullopt},  // LPCM slot 3
        {0xBD, 0xB4, std::nullopt},  // MLP slot 4
    };
    const std::vector<StreamSpec> subpictures = {
        {0xBD, 0x20, std::nullopt}, {0xBD, 0x21, std::nullopt}, {0xBD, 0x22, std::nullopt}};

    EvoMuxer muxer;
    std::uint32_t seed = 0x5EED0000u + static_cast<std::uint32_t>(firstPicture);
    std::uint64_t audioPts = kStartPts + static_cast<std::uint64_t>(firstPicture) * kFrameTicks;
    for (int n = firstPicture; n < firstPicture + pictures; ++n) {
        const std::uint64_t pts = kStartPts + static_cast<std::uint64_t>(n) * kFrameTicks;
        if (n % 12 == 0) {
            muxer.addNavigationPack(5, 1, {0xFD, 0xBD, 0xBF});
        }
        muxer.addUnit(video, vc1Picture(n, seed), pts + kFrameTicks, pts);
        while (audioPts < pts + kFrameTicks) {
            muxer.addUnit(audio[0], ddPlusFrame(seed), audioPts);
            muxer.addUnit(audio[1], ddPlusFrame(seed), audioPts);
            muxer.addUnit(audio[2], dtsHdFrame(seed), audioPts);
            muxer.addUnit(audio[3], lpcmFrame(seed), audioPts);
            muxer.addUnit(audio[4], mlpFrame(seed), audioPts);
            audioPts += kAudioFrameTicks;
        }
        if (n % 24 == 5) {
            for (const auto& sub : subpictures) {
                muxer.addUnit(sub, subpictureUnit(n, seed), pts);
            }
        }
    }
    tarnwick::test::writeFile(path.string(), muxer.bytes());
}

int usage() {
    std::fputs(
        "usage: tarnwick-sample DIR [--seconds N]\n"
        "writes DIR/HVDVD_TS/FEATURE_1.EVO and FEATURE_2.EVO, N seconds in all\n"
        "(default 8)\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        return usage();
    }
    int seconds = 8;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }
    if (seconds < 2) {
        std::fputs("tarnwick-sample: --seconds must be at least 2\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "HVDVD_TS";
        std::filesystem::create_directories(folder);
        const int pictures = seconds * 24;
        const int firstPart = (pictures / 2 / 12) * 12;  // cut at a navigation unit
        writeFeaturePart(folder / "FEATURE_1.EVO", 0, firstPart);
        writeFeaturePart(folder / "FEATURE_2.EVO", firstPart, pictures - firstPart);
        std::printf("%s\n%s\n", (folder / "FEATURE_1.EVO").c_str(),
                    (folder / "FEATURE_2.EVO").c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnwick-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
