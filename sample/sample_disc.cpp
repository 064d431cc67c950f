/*
 * Writes the three feature files of the sample disc, then its playlist. writeFeaturePart walks
 * pictures by absolute index and hands each VC-1 picture, the audio frames due before the next
 * picture and, once every 24 pictures, subpicture units to an EvoMuxer, flushing its bytes to a
 * FileSink in pieces. Every frame body comes from fill, which advances one shared seed, so the
 * bytes depend on the seed and the order of the calls.
 */
#include "sample/sample_disc.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "sample/evo_builder.h"
#include "sample/file_sink.h"
#include "sample/sample_playlist.h"
#include "sample/sample_subpictures.h"
#include "sample/vc1_headers.h"

namespace tarnwick::sample {

namespace {

// 90000 × 1001 / 24000 = 3753.75 ticks, rounded up to 3754.
constexpr std::uint64_t kFrameTicks = 3754;       // 24000/1001 pictures per second in 90 kHz
constexpr std::uint64_t kAudioFrameTicks = 2880;  // 1536 samples at 48 kHz
constexpr std::uint64_t kStartPts = 90000;

// A deterministic stream of bytes that holds no start code (00 00 01).
Bytes fill(std::size_t n, std::uint32_t& seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        // OR-ing 0x10 keeps every byte at 0x10 or above, so neither 00 nor 01 can appear and no
        // start code can form.
        b = static_cast<std::uint8_t>((seed >> 24) | 0x10);
    }
    return out;
}

// A picture of VC-1 video; every twelfth opens a group with a sequence header
// (1920x1080, 24000/1001, square samples) and an entry point.
Bytes vc1Picture(int index, std::uint32_t& seed) {
    Bytes out;
    if (index % 12 == 0) {
        out = vc1SequenceHeader({}) + vc1EntryPoint({});
    }
    return out + vc1Frame(fill(index % 12 == 0 ? 60000 : 18000, seed));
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

Bytes subpictureUnit(int index, int stream) {
    return subpictureUnit(sampleSubpictureContent(index, stream));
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

    FileSink sink(path);
    EvoMuxer muxer;
    // Seeding from the first picture makes a part's bytes depend only on where it starts.
    std::uint32_t seed = 0x5EED0000u + static_cast<std::uint32_t>(firstPicture);
    std::uint64_t audioPts = kStartPts + static_cast<std::uint64_t>(firstPicture) * kFrameTicks;
    for (int n = firstPicture; n < firstPicture + pictures; ++n) {
        const std::uint64_t pts = kStartPts + static_cast<std::uint64_t>(n) * kFrameTicks;
        // Indices are absolute and writeSampleDisc starts every part at a multiple of 12, so each
        // file opens with a navigation pack.
        if (n % 12 == 0) {
            muxer.addNavigationPack(5, 1, {0xFD, 0xBD, 0xBF});
        }
        // DTS is the picture's own slot and PTS one picture later.
        muxer.addUnit(video, vc1Picture(n, seed), pts + kFrameTicks, pts);
        // All five audio streams get a frame for every audio slot starting before this picture's
        // slot ends. Example: picture 0 ends at 93754, so frames at 90000 and 92880 go in; picture
        // 1 ends at 97508 and takes only 95760.
        while (audioPts < pts + kFrameTicks) {
            muxer.addUnit(audio[0], ddPlusFrame(seed), audioPts);
            muxer.addUnit(audio[1], ddPlusFrame(seed), audioPts);
            muxer.addUnit(audio[2], dtsHdFrame(seed), audioPts);
            muxer.addUnit(audio[3], lpcmFrame(seed), audioPts);
            muxer.addUnit(audio[4], mlpFrame(seed), audioPts);
            audioPts += kAudioFrameTicks;
        }
        // Pictures 5, 29, 53 and so on get one unit on each of the three subpicture streams.
        if (n % 24 == 5) {
            for (std::size_t s = 0; s < subpictures.size(); ++s) {
                muxer.addUnit(subpictures[s], subpictureUnit(n, static_cast<int>(s)), pts);
            }
        }
        // Hands bytes over once 8 << 20 bytes have built up, so the file is written in pieces
        // rather than held whole.
        if (muxer.size() >= (8u << 20)) {
            sink.write(muxer.takeBytes());
        }
    }
    sink.write(muxer.takeBytes());
    sink.close();
}

}  // namespace

SampleDisc writeSampleDisc(const std::filesystem::path& root, int seconds) {
    if (seconds < 2) {
        throw std::runtime_error("a sample feature lasts at least 2 seconds");
    }
    SampleDisc disc{root / "HVDVD_TS" / "FEATURE_1.EVO", root / "HVDVD_TS" / "FEATURE_2.EVO",
                    root / "HVDVD_TS" / "FEATURE_3.EVO", root / "ADV_OBJ" / "VPLST000.XPL"};
    std::filesystem::create_directories(root / "HVDVD_TS");
    std::filesystem::create_directories(root / "ADV_OBJ");
    const int pictures = seconds * 24;
    // Example: 8 seconds gives 192 pictures and a cut at (96 / 12) × 12 = 96, so the playlist's
    // first part lasts 96 / 24 = 4 seconds; at 1 second the cut would be 12 pictures and 12 / 24 =
    // 0.
    const int firstPart = (pictures / 2 / 12) * 12;  // cut at a navigation unit
    writeFeaturePart(disc.feature1, 0, firstPart);
    writeFeaturePart(disc.feature2, firstPart, pictures - firstPart);
    // Twelve pictures, half a second, continuing the feature's picture numbering and time stamps.
    writeFeaturePart(disc.feature3, pictures, 12);
    writeSamplePlaylist(disc.playlist, seconds, firstPart / 24, "VC-1");
    return disc;
}

}  // namespace tarnwick::sample
