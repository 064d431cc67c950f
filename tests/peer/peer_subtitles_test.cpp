// Subpictures against the peers. Units built from the format, muxed into a
// program stream, are shown by ffmpeg's own subpicture decoder as the
// pictures that were put in; the PGS stream we convert them to is shown by
// ffmpeg's PGS decoder as the same pictures, colours, opacity, places and
// times; mkvmerge takes it as a PGS track.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "commands/demux_command.h"
#include "commands/read_evo.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/subpicture_units.h"
#include "subtitles/dvd_palette.h"
#include "subtitles/subpicture_to_pgs.h"
#include "tests/peer/subtitle_shots.h"
#include "tests/support/disc_fixture.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::shellQuote;
using test::Canvas;
using test::kBt601;
using test::kBt709;
using test::Matrix;
using test::PlacedUnit;
using test::Rgb;
using test::Shot;

// Runs of random values and lengths, so that every run code is used; the
// fewer kinds of run are allowed, the shorter they are (and the larger
// the coded picture).
sample::IndexPicture randomPicture(int width, int height, int values, std::uint32_t seed,
                                   int runKinds = 10) {
    std::mt19937 random(seed);
    sample::IndexPicture picture{width, height, {}};
    while (picture.pixels.size() < static_cast<std::size_t>(width) * height) {
        const int lengths[] = {1, 2, 3, 5, 9, 12, 40, 70, 140, 300};
        const int length = lengths[random() % static_cast<unsigned>(runKinds)];
        const auto value = static_cast<std::uint8_t>(random() % values);
        picture.pixels.insert(picture.pixels.end(), static_cast<std::size_t>(length), value);
    }
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    return picture;
}

class PeerSubtitles : public testing::Test, public test::DiscFixture {
  protected:
    void SetUp() override {
        if (!sample::haveProgram("ffmpeg")) {
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh test installs it)";
        }
        state.options.eWorkdir = dir.path().string();
        state.options.cbDetails = false;
    }

    // The units in a program stream of their own (substream 0x20), demuxed
    // by us into the raw subpicture file, which we then convert.
    std::string evoOf(const std::vector<PlacedUnit>& units) {
        sample::EvoMuxer muxer;
        muxer.addNavigationPack(0, 0, {0xBD});
        for (const PlacedUnit& unit : units) {
            muxer.addUnit({0xBD, 0x20, {}}, sample::subpictureUnit(unit.content), unit.pts);
        }
        return writeEvo("SUBS.EVO", muxer.bytes());
    }

    std::string convertedSup(const std::string& evo, subtitles::PgsConversionOptions options,
                             std::vector<std::string>& warnings) {
        choose(evo);
        readEvoCommand(state, host);
        demuxCommand(state, host);
        std::string raw;
        for (const auto& name : sample::filesIn(dir.path())) {
            if (name.ends_with(".sup")) {
                raw = dir.file(name);
            }
        }
        EXPECT_FALSE(raw.empty()) << "the demux wrote no subpicture file";
        const std::string sup = dir.file("converted.sup");
        OutputFile out(sup);
        subtitles::SubpictureToPgs converter(
            out, [&](const std::string& warning) { warnings.push_back(warning); }, options);
        converter.addDemuxedBytes(sample::readFile(raw));
        converter.finish();
        out.close();
        return sup;
    }

    void expectMkvmergeTakes(const std::string& sup) {
        if (!sample::haveProgram("mkvmerge")) {
            GTEST_SKIP() << "mkvmerge is not installed (scripts/install-deps.sh test installs it)";
        }
        const std::string mkv = dir.file("converted.mkv");
        const auto merge = sample::runCommand("mkvmerge -q -o " + shellQuote(mkv) + " " +
                                              shellQuote(sup) + " 2>&1");
        ASSERT_EQ(merge.status, 0) << merge.output;
        const auto identify = sample::runCommand("mkvmerge -J " + shellQuote(mkv));
        ASSERT_EQ(identify.status, 0) << identify.output;
        EXPECT_NE(identify.output.find("\"codec_id\": \"S_HDMV/PGS\""), std::string::npos)
            << identify.output;
    }
};

// The default palette as ffmpeg's -palette option takes it: grey 17 * n.
std::string defaultPaletteOption() {
    std::string text = "-palette ";
    for (int n = 0; n < 16; ++n) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "%02x%02x%02x", 17 * n, 17 * n, 17 * n);
        text += (n > 0 ? "," : "") + std::string(entry);
    }
    return text;
}

TEST_F(PeerSubtitles, DvdStyleUnitsShowTheSamePicturesAsPgs) {
    const Canvas canvas{720, 480};
    std::vector<PlacedUnit> units;
    {
        sample::SubpictureContent content;
        content.x = 100;
        content.y = 300;
        content.picture = randomPicture(520, 40, 4, 1);
        content.stopDelay = 150;
        units.push_back({content, 90000});
    }
    {
        // Large enough to be cut over several packets; other colours and
        // contrasts, shown a little after its PTS.
        sample::SubpictureContent content;
        content.x = 20;
        content.y = 20;
        content.picture = randomPicture(680, 120, 4, 2, 4);
        content.colours = {5, 9, 12, 15};
        content.contrast = {0, 8, 15, 11};
        content.startDelay = 10;
        content.stopDelay = 200;
        units.push_back({content, 5 * 90000});
    }
    {
        sample::SubpictureContent content;
        content.x = 0;
        content.y = 400;
        content.picture = randomPicture(720, 80, 4, 3);
        content.colours = {1, 14, 2, 7};
        content.contrast = {3, 15, 6, 15};
        content.stopDelay = 90;
        units.push_back({content, 10 * 90000});
    }
    ASSERT_GT(sample::subpictureUnit(units[1].content).size(), 2 * sample::kPackSize);

    const std::string evo = evoOf(units);
    const auto source = test::renderSubtitles(dir, evo, canvas, defaultPaletteOption());
    const auto rgbaOf = [](const PlacedUnit& unit, int value) {
        const int grey = 17 * unit.content.colours[value];
        return Bytes{static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                     static_cast<std::uint8_t>(grey),
                     static_cast<std::uint8_t>(unit.content.contrast[value] * 17)};
    };
    test::expectSameShots(source, kBt601, test::expectedShots(units, canvas, rgbaOf), kBt601,
                          canvas, "ffmpeg from the EVO");

    std::vector<std::string> warnings;
    const std::string sup = convertedSup(evo, {}, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    test::expectSameShots(test::renderSubtitles(dir, sup, canvas, "-f sup"), kBt601, source, kBt601,
                          canvas, "ffmpeg from our PGS");
    expectMkvmergeTakes(sup);
    test::expectSameShots(test::renderSubtitles(dir, dir.file("converted.mkv"), canvas), kBt601,
                          source, kBt601, canvas, "ffmpeg from the MKV");
}

// How many object definition segments a .sup holds.
int objectSegments(const Bytes& sup) {
    int count = 0;
    for (std::size_t at = 0; at + 13 <= sup.size(); at += 13 + (sup[at + 11] << 8 | sup[at + 12])) {
        count += sup[at + 10] == 0x15 ? 1 : 0;
    }
    return count;
}

// A palette of colours all over the range (kept inside RGB by both
// matrices, so that no decoder clips them), and transparencies from opaque to clear.
std::vector<sample::YCbCr> hdPalette(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<sample::YCbCr> palette;
    while (palette.size() < 256) {
        const sample::YCbCr colour{static_cast<std::uint8_t>(16 + random() % 220),
                                   static_cast<std::uint8_t>(16 + random() % 225),
                                   static_cast<std::uint8_t>(16 + random() % 225)};
        auto inside = [](Rgb c) {
            return std::min({c.r, c.g, c.b}) > 4 && std::max({c.r, c.g, c.b}) < 251;
        };
        if (inside(test::rgbOf(colour, kBt601)) && inside(test::rgbOf(colour, kBt709))) {
            palette.push_back(colour);
        }
    }
    return palette;
}

std::vector<std::uint8_t> hdTransparency(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> transparency(256);
    for (auto& t : transparency) {
        const std::uint8_t levels[] = {0, 0, 0, 17, 128, 200, 254, 255};
        t = levels[random() % 8];
    }
    return transparency;
}

TEST_F(PeerSubtitles, HdUnitsShowTheSamePicturesAsPgs) {
    const Canvas canvas{1920, 1080};
    std::vector<PlacedUnit> units;
    {
        sample::SubpictureContent content;
        content.layout = sample::UnitLayout::Hd;
        content.x = 300;
        content.y = 850;
        content.picture = randomPicture(1200, 120, 256, 11);
        content.palette = hdPalette(12);
        content.transparency = hdTransparency(13);
        content.stopDelay = 250;
        units.push_back({content, 2 * 90000});
    }
    {
        // Coded in more than 64 KiB, so the PGS object takes several
        // segments; values 0-3 use the short colour code.
        sample::SubpictureContent content;
        content.layout = sample::UnitLayout::Hd;
        content.x = 100;
        content.y = 100;
        content.picture = randomPicture(1000, 150, 256, 21, 3);
        content.palette = hdPalette(22);
        content.transparency = hdTransparency(23);
        content.startDelay = 30;
        content.stopDelay = 300;
        units.push_back({content, 8 * 90000});
    }
    ASSERT_GT(sample::subpictureUnit(units[1].content).size(), 3 * sample::kPackSize);

    const std::string evo = evoOf(units);
    const auto source = test::renderSubtitles(dir, evo, canvas);
    const auto rgbaOf = [](const PlacedUnit& unit, int value) {
        const Rgb rgb = test::rgbOf(unit.content.palette[value], kBt601);
        return Bytes{static_cast<std::uint8_t>(rgb.r), static_cast<std::uint8_t>(rgb.g),
                     static_cast<std::uint8_t>(rgb.b),
                     static_cast<std::uint8_t>(255 - unit.content.transparency[value])};
    };
    test::expectSameShots(source, kBt601, test::expectedShots(units, canvas, rgbaOf), kBt601,
                          canvas, "ffmpeg from the EVO");

    // The palette of an HD picture goes over unchanged: players mix it with
    // the video, which is BT.709 at this size.
    std::vector<std::string> warnings;
    const std::string sup = convertedSup(evo, {}, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_GE(objectSegments(sample::readFile(sup)), 1 + 2) << "the second picture in several";
    test::expectSameShots(test::renderSubtitles(dir, sup, canvas, "-f sup"), kBt709, source, kBt601,
                          canvas, "ffmpeg from our PGS");
    expectMkvmergeTakes(sup);
    test::expectSameShots(test::renderSubtitles(dir, dir.file("converted.mkv"), canvas), kBt709,
                          source, kBt601, canvas, "ffmpeg from the MKV");
}

}  // namespace
}  // namespace tarnwick
