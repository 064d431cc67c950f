/*
 * Writes a synthetic HD DVD layout in which every stream carries pseudo-random payload behind
 * fixed headers of its kind, plus a playlist that names the files. writeSampleDisc makes the
 * folders, cuts the picture count at a multiple of 12, then calls writeFeaturePart once per EVO
 * file and writePlaylist last. writeFeaturePart walks the pictures in order and feeds an EvoMuxer
 * whatever is due at each picture, passing the muxed bytes to FileSink, which throws as soon as
 * its stream fails. One seed per file runs through every fill call, so the same arguments always
 * give the same bytes.
 */
#include "tools/sample_disc.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/evo_builder.h"
#include "tests/support/subpicture_units.h"
#include "tests/support/vc1_headers.h"

namespace tarnwick::sample {

namespace {

using tarnwick::test::Bytes;
using tarnwick::test::EvoMuxer;
using tarnwick::test::StreamSpec;
using tarnwick::test::operator+;
using tarnwick::test::operator+=;

// 90000 x 1001 / 24000 is 3753.75, rounded up here, so 24 pictures span 90096 ticks where
// 24000/1001 would give 90090.
constexpr std::uint64_t kFrameTicks = 3754;       // 24000/1001 pictures per second in 90 kHz
constexpr std::uint64_t kAudioFrameTicks = 2880;  // 1536 samples at 48 kHz
constexpr std::uint64_t kStartPts = 90000;

// A deterministic stream of bytes that holds no start code (00 00 01).
Bytes fill(std::size_t n, std::uint32_t& seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        // A linear congruential step. Keeping the top byte and setting bit 4 makes every byte
        // nonzero, so no 00 00 01 can form. `seed` is advanced in place, so each call continues
        // the caller's sequence.
        b = static_cast<std::uint8_t>((seed >> 24) | 0x10);
    }
    return out;
}

// A picture of VC-1 video; every twelfth opens a group with a sequence header
// (1920x1080, 24000/1001, square samples) and an entry point.
Bytes vc1Picture(int index, std::uint32_t& seed) {
    Bytes out;
    // Indexes 0, 12, 24, ... open a group with a 60000-byte payload; the others carry 18000 bytes.
    // The 12 matches the navigation pack interval in writeFeaturePart.
    if (index % 12 == 0) {
        out = test::vc1SequenceHeader({}) + test::vc1EntryPoint({});
    }
    return out + test::vc1Frame(fill(index % 12 == 0 ? 60000 : 18000, seed));
}

// An E-AC-3 frame: sync word, strmtyp 0, frmsiz 767 (1536 bytes), fscod 0,
// numblkscod 3, acmod 7, lfeon 1, bsid 16.
Bytes ddPlusFrame(std::uint32_t& seed) {
    Bytes out = {0x0B, 0x77, 0x02, 0xFF, 0x3F, 0x80};
    // The frame is filled up to 1536 bytes in all, the size that frmsiz 767 declares in 16-bit
    // words ((767 + 1) x 2).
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

// An HD subpicture unit (8-bit pixels, its own palette and transparency):
// a caption-like row of blocks near the bottom of a 1920 x 1080 frame, shown
// for two seconds. Each unit and each stream (`stream` 0-2) draws its blocks
// in another order and colour, so that a converted picture can be told from
// the others.
Bytes subpictureUnit(int index, int stream) {
    constexpr int kWidth = 480;
    constexpr int kHeight = 48;
    test::IndexPicture picture{kWidth, kHeight, {}};
    picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight, 0);
    // Rows 8 to 39 are drawn, which leaves 8 empty rows above and below. Each 24-pixel cell draws
    // its first 18 columns and leaves 6 at index 0 as a gap.
    for (int y = 8; y < kHeight - 8; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (x % 24 < 18) {
                // The colour cycles 1, 2, 3 across cells, shifted by unit and stream. For picture
                // 5 on stream 0 the first cell is 1 + (0 + 5 + 0) % 3 = 3; on stream 1 it is 1.
                picture.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(1 + (x / 24 + index + stream) % 3);
            }
        }
    }
    test::SubpictureSpec spec;
    spec.layout = test::UnitLayout::Hd;
    // x = 720 centres the 480-pixel row. y is 960, 900 and 840 for streams 0-2, so their 48-row
    // pictures never overlap.
    spec.x = (1920 - kWidth) / 2;
    spec.y = 1080 - 120 - 60 * stream;
    spec.picture = std::move(picture);
    spec.stopDelay = 176;  // 176 x 1024 ticks: two seconds
    // Every palette entry other than the three drawn colours, index 0 included, shares one value
    // and one transparency; entries 1-3 get transparency 0.
    spec.palette.assign(256, test::YCbCr{16, 128, 128});
    spec.palette[1] = {235, 128, 128};  // white
    spec.palette[2] = {210, 16, 146};   // yellow
    spec.palette[3] = {170, 166, 16};   // cyan
    spec.transparency.assign(256, 255);
    spec.transparency[1] = spec.transparency[2] = spec.transparency[3] = 0;
    return test::subpictureUnit(spec);
}

class FileSink {
  public:
    explicit FileSink(const std::filesystem::path& path)
        : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
        check();
    }
    void write(const Bytes& bytes) {
        out_.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        check();
    }
    void close() {
        out_.close();
        check();
    }

  private:
    // Runs after the open, after each write and after close. The first failure throws
    // std::runtime_error naming the path, before any more data is muxed.
    void check() {
        if (!out_) {
            throw std::runtime_error("cannot write " + path_.string());
        }
    }
    std::filesystem::path path_;
    std::ofstream out_;
};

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
    // Seeding from the first picture gives each file its own payload, while a given file gets the
    // same bytes on every run.
    std::uint32_t seed = 0x5EED0000u + static_cast<std::uint32_t>(firstPicture);
    std::uint64_t audioPts = kStartPts + static_cast<std::uint64_t>(firstPicture) * kFrameTicks;
    for (int n = firstPicture; n < firstPicture + pictures; ++n) {
        const std::uint64_t pts = kStartPts + static_cast<std::uint64_t>(n) * kFrameTicks;
        // Every file starts at a multiple of 12 (see writeSampleDisc), so each one opens with a
        // navigation pack before a picture that carries a sequence header.
        if (n % 12 == 0) {
            muxer.addNavigationPack(5, 1, {0xFD, 0xBD, 0xBF});
        }
        // The picture gets pts + kFrameTicks and pts as its two time stamps: 93754 and 90000 for
        // picture 0.
        muxer.addUnit(video, vc1Picture(n, seed), pts + kFrameTicks, pts);
        // Adds one frame of each audio stream until audio reaches the next picture's time. Picture
        // 0 (limit 93754) gets frames at 90000 and 92880; picture 1 (limit 97508) gets 95760.
        // Audio therefore stays at most one frame ahead of video.
        while (audioPts < pts + kFrameTicks) {
            muxer.addUnit(audio[0], ddPlusFrame(seed), audioPts);
            muxer.addUnit(audio[1], ddPlusFrame(seed), audioPts);
            muxer.addUnit(audio[2], dtsHdFrame(seed), audioPts);
            muxer.addUnit(audio[3], lpcmFrame(seed), audioPts);
            muxer.addUnit(audio[4], mlpFrame(seed), audioPts);
            audioPts += kAudioFrameTicks;
        }
        // Three units, one per stream, at pictures 5, 29, 53 and so on, about once a second. Each
        // is stamped with the picture's own pts.
        if (n % 24 == 5) {
            for (std::size_t s = 0; s < subpictures.size(); ++s) {
                muxer.addUnit(subpictures[s], subpictureUnit(n, static_cast<int>(s)), pts);
            }
        }
        // Flushes once 8 MiB (8 << 20 bytes) are buffered, which bounds memory on long features.
        if (muxer.size() >= (8u << 20)) {
            sink.write(muxer.takeBytes());
        }
    }
    sink.write(muxer.takeBytes());
    sink.close();
}

// A time of the playlist, counted in half seconds, at its default 60 frames
// a second.
std::string timeCodeOfHalves(int halves) {
    // Example: 5 halves is 2 seconds plus a half, so the result is "00:00:02:30". The last field
    // is 0 or 30 frames of the 60.
    const int seconds = halves / 2;
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, halves % 2 * 30);
    return text;
}

// Names FEATURE_<part>.MAP from beginHalves to endHalves. Every clip lists the same five audio and
// three subtitle tracks; a sixth audio track appears only when `withSpanish` is set.
void writeClip(std::ofstream& out, int part, int beginHalves, int endHalves, bool withSpanish) {
    out << "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_" << part
        << ".MAP\" titleTimeBegin=\"" << timeCodeOfHalves(beginHalves) << "\" titleTimeEnd=\""
        << timeCodeOfHalves(endHalves) << "\" dataSource=\"Disc\">\n"
        << "        <Video track=\"1\" mediaAttr=\"1\"/>\n"
           "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
           "description=\"en\" langcode=\"en:00\"/>\n"
           "        <Audio track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" "
           "description=\"Commentary\" langcode=\"en:01\"/>\n"
           "        <Audio track=\"3\" streamNumber=\"3\" mediaAttr=\"2\" "
           "description=\"fr\" langcode=\"fr:00\"/>\n"
           "        <Audio track=\"4\" streamNumber=\"4\" mediaAttr=\"3\" "
           "description=\"de\" langcode=\"de:00\"/>\n"
           "        <Audio track=\"5\" streamNumber=\"5\" mediaAttr=\"4\" "
           "description=\"en\" langcode=\"en:00\"/>\n";
    if (withSpanish) {
        out << "        <Audio track=\"6\" streamNumber=\"6\" mediaAttr=\"1\" "
               "description=\"es\" langcode=\"es:00\"/>\n";
    }
    out << "        <Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
           "description=\"en\" langcode=\"en:00\"/>\n"
           "        <Subtitle track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" "
           "description=\"fr\" langcode=\"fr:00\"/>\n"
           "        <Subtitle track=\"3\" streamNumber=\"3\" mediaAttr=\"1\" "
           "description=\"de\" langcode=\"de:00\"/>\n"
           "      </PrimaryAudioVideoClip>\n";
}

void writeChapters(std::ofstream& out, int seconds) {
    out << "      <ChapterList>\n";
    // One chapter every two seconds, 4 halves a step. 8 seconds gives chapters at 0, 2, 4 and 6 s;
    // 5 seconds gives 0, 2 and 4 s.
    for (int chapter = 0; chapter * 2 < seconds; ++chapter) {
        out << "        <Chapter titleTimeBegin=\"" << timeCodeOfHalves(chapter * 4)
            << "\" displayName=\"Chapter " << chapter + 1 << "\"/>\n";
    }
    out << "      </ChapterList>\n";
}

void writePlaylist(const std::filesystem::path& path, int seconds, int firstPartSeconds) {
    // Failures are checked once, at the end. A failed open or write leaves the stream failed and
    // makes later writes do nothing, so the final check covers them all.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" "
           "majorVersion=\"1\" minorVersion=\"0\" displayName=\"TARNWICK SAMPLE DISC\">\n"
           "  <Configuration>\n"
           "    <StreamingBuffer size=\"0\"/>\n"
           "  </Configuration>\n"
           "  <MediaAttributeList>\n"
           "    <VideoAttributeItem index=\"1\" codec=\"VC-1\" sampleAspectRatio=\"16:9\" "
           "horizontalResolution=\"1920\" verticalResolution=\"1080\" frameRate=\"24000/1001\"/>\n"
           "    <AudioAttributeItem index=\"1\" codec=\"DD+\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"2\" codec=\"DTS-HD\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"3\" codec=\"LPCM\" sampleFrequency=\"48\" "
           "channels=\"2\"/>\n"
           "    <AudioAttributeItem index=\"4\" codec=\"MLP\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
           "  </MediaAttributeList>\n"
           "  <TitleSet>\n"
           "    <Title id=\"Menu\" displayName=\"Menu\" titleDuration=\"00:00:30:00\" "
           "titleNumber=\"1\">\n"
           "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/MENU.MAP\" "
           "titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"00:00:30:00\"/>\n"
           "    </Title>\n"
           "    <Title id=\"Feature\" displayName=\"The Sample Feature\" titleDuration=\""
        << timeCodeOfHalves(seconds * 2) << "\" titleNumber=\"2\">\n";
    // With 8 seconds, part 1 runs from 0 to 4 s and part 2 from 4 to 8 s.
    writeClip(out, 1, 0, firstPartSeconds * 2, false);
    writeClip(out, 2, firstPartSeconds * 2, seconds * 2, false);
    writeChapters(out, seconds);
    out << "    </Title>\n"
           "    <Title id=\"Extended\" displayName=\"The Sample Feature, Extended\" "
           "titleDuration=\""
        << timeCodeOfHalves(seconds * 2 + 1) << "\" titleNumber=\"3\">\n";
    writeClip(out, 1, 0, firstPartSeconds * 2, true);
    writeClip(out, 2, firstPartSeconds * 2, seconds * 2, true);
    writeClip(out, 3, seconds * 2, seconds * 2 + 1, true);
    writeChapters(out, seconds);
    out << "    </Title>\n"
           "  </TitleSet>\n"
           "</Playlist>\n";
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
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
    // Half the pictures, rounded down to a multiple of 12, so part 2 starts on a group with its
    // sequence header and navigation pack. 8 seconds gives 192 pictures cut at 96; 5 seconds gives
    // 120 cut at 60.
    const int firstPart = (pictures / 2 / 12) * 12;  // cut at a navigation unit
    writeFeaturePart(disc.feature1, 0, firstPart);
    writeFeaturePart(disc.feature2, firstPart, pictures - firstPart);
    // Part 3 numbers its 12 pictures (half a second) on from the feature's last picture, so its
    // time stamps follow on from the feature's end.
    writeFeaturePart(disc.feature3, pictures, 12);
    writePlaylist(disc.playlist, seconds, firstPart / 24);
    return disc;
}

}  // namespace tarnwick::sample
