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
#include <regex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/file_io.h"
#include "engine/read_evo.h"
#include "output/demux_command.h"
#include "subtitles/dvd_palette.h"
#include "subtitles/subpicture_to_pgs.h"
#include "tests/support/command.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/evo_builder.h"
#include "tests/support/subpicture_units.h"

namespace tarnwick {
namespace {

using test::Bytes;
using test::shellQuote;

struct Canvas {
    int width = 0;
    int height = 0;
};

// One picture on the canvas as ffmpeg renders it (RGBA), from `pts` on.
struct Shot {
    std::int64_t pts = 0;
    Bytes rgba;
};

// A unit muxed into the test stream, with what it must show.
struct PlacedUnit {
    test::SubpictureSpec spec;
    std::uint32_t pts = 0;
};

constexpr std::int64_t kDelayTicks = 1024;
// ffmpeg's subpicture decoder keeps times in milliseconds, and Matroska
// too: 2 ms cover the rounding, far below a frame.
constexpr std::int64_t kTimeTolerance = 180;
// ffmpeg's decoders round Y, Cb, Cr to RGB in their own ways.
constexpr int kColourTolerance = 2;

struct Rgb {
    int r, g, b;
};

// How a decoder turns a palette's Y, Cb, Cr (video range) into RGB: by
// the luma weights of red and blue.
struct Matrix {
    double kr, kb;
};
// ffmpeg's subpicture decoder reads palettes as BT.601; its PGS decoder
// as BT.709 when the video is taller than 576 lines, else as BT.601.
constexpr Matrix kBt601{0.299, 0.114};
constexpr Matrix kBt709{0.2126, 0.0722};

Rgb rgbOf(const test::YCbCr& c, Matrix m) {
    const double y = (c.y - 16) * 255.0 / 219.0;
    const double cb = (c.cb - 128) * 255.0 / 224.0;
    const double cr = (c.cr - 128) * 255.0 / 224.0;
    const double kg = 1 - m.kr - m.kb;
    const double r = y + 2 * (1 - m.kr) * cr;
    const double b = y + 2 * (1 - m.kb) * cb;
    const double g = (y - m.kr * r - m.kb * b) / kg;
    auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    return {round(r), round(g), round(b)};
}

test::YCbCr ycbcrOf(Rgb c, Matrix m) {
    const double y = m.kr * c.r + (1 - m.kr - m.kb) * c.g + m.kb * c.b;
    auto code = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return {code(16 + y * 219 / 255), code(128 + (c.b - y) / (2 * (1 - m.kb)) * 224 / 255),
            code(128 + (c.r - y) / (2 * (1 - m.kr)) * 224 / 255)};
}

// Runs of random values and lengths, so that every run code is used; the
// fewer kinds of run are allowed, the shorter they are (and the larger
// the coded picture).
test::IndexPicture randomPicture(int width, int height, int values, std::uint32_t seed,
                                 int runKinds = 10) {
    std::mt19937 random(seed);
    test::IndexPicture picture{width, height, {}};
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
        if (!test::haveProgram("ffmpeg")) {
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh test installs it)";
        }
        state.options.eWorkdir = dir.path().string();
        state.options.cbDetails = false;
    }

    // Every change of the picture that ffmpeg renders from the first
    // subtitle stream of an input, on a canvas of the given size, with the
    // time it appears (90 kHz); blank pictures included, repeats left out.
    std::vector<Shot> render(const std::string& input, Canvas canvas,
                             const std::string& inputOptions = "") {
        const std::string frames = dir.file("frames.rgba");
        const std::string log = dir.file("render.log");
        const std::string size = std::to_string(canvas.width) + "x" + std::to_string(canvas.height);
        const auto result = test::runCommand(
            "ffmpeg -nostdin -hide_banner -y -copyts -canvas_size " + size + " " + inputOptions +
            " -i " + shellQuote(input) +
            " -filter_complex '[0:s:0]format=rgba,showinfo' -fps_mode passthrough -f rawvideo " +
            shellQuote(frames) + " 2>" + shellQuote(log));
        const std::string text = readText(log);
        EXPECT_EQ(result.status, 0) << text;
        const Bytes all = test::readFile(frames);
        const std::size_t frameSize = static_cast<std::size_t>(canvas.width) * canvas.height * 4;
        // Times come in the stream's time base (milliseconds from Matroska).
        std::smatch base;
        if (!std::regex_search(text, base, std::regex(R"(time_base: (\d+)/(\d+))"))) {
            ADD_FAILURE() << "no time base in " << text;
            return {};
        }
        const std::int64_t numerator = std::stoll(base[1]) * 90000;
        const std::int64_t denominator = std::stoll(base[2]);
        std::vector<Shot> shots;
        const std::regex ptsField(R"(\] n: *(\d+) pts: *(-?\d+))");
        for (std::sregex_iterator it(text.begin(), text.end(), ptsField), end; it != end; ++it) {
            const std::size_t n = std::stoul((*it)[1]);
            if ((n + 1) * frameSize > all.size()) {
                ADD_FAILURE() << "frame " << n << " missing";
                break;
            }
            Shot shot{std::stoll((*it)[2]) * numerator / denominator,
                      Bytes(all.begin() + n * frameSize, all.begin() + (n + 1) * frameSize)};
            if (shots.empty() ? blank(shot.rgba) : shot.rgba == shots.back().rgba) {
                continue;
            }
            shots.push_back(std::move(shot));
        }
        return shots;
    }

    static bool blank(const Bytes& rgba) {
        for (std::size_t n = 3; n < rgba.size(); n += 4) {
            if (rgba[n] != 0) {
                return false;
            }
        }
        return true;
    }

    static std::string readText(const std::string& path) {
        const Bytes bytes = test::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // The units in a program stream of their own (substream 0x20), demuxed
    // by us into the raw subpicture file, which we then convert.
    std::string evoOf(const std::vector<PlacedUnit>& units) {
        test::EvoMuxer muxer;
        muxer.addNavigationPack(0, 0, {0xBD});
        for (const PlacedUnit& unit : units) {
            muxer.addUnit({0xBD, 0x20, {}}, test::subpictureUnit(unit.spec), unit.pts);
        }
        return writeEvo("SUBS.EVO", muxer.bytes());
    }

    std::string convertedSup(const std::string& evo, subtitles::PgsConversionOptions options,
                             std::vector<std::string>& warnings) {
        choose(evo);
        readEvoCommand(state, host);
        demuxCommand(state, host);
        std::string raw;
        for (const auto& name : test::filesIn(dir.path())) {
            if (name.ends_with(".sup")) {
                raw = dir.file(name);
            }
        }
        EXPECT_FALSE(raw.empty()) << "the demux wrote no subpicture file";
        const std::string sup = dir.file("converted.sup");
        OutputFile out(sup);
        subtitles::SubpictureToPgs converter(
            out, [&](const std::string& warning) { warnings.push_back(warning); }, options);
        converter.addDemuxedBytes(test::readFile(raw));
        converter.finish();
        out.close();
        return sup;
    }

    // What ffmpeg must show for the units: each picture from its start to
    // its stop, every pixel in the colour and opacity its value names.
    static std::vector<Shot> expectedShots(
        const std::vector<PlacedUnit>& units, Canvas canvas,
        const std::function<Bytes(const PlacedUnit&, int)>& rgbaOf) {
        std::vector<Shot> shots;
        for (const PlacedUnit& unit : units) {
            const auto& spec = unit.spec;
            Shot shot{unit.pts + spec.startDelay * kDelayTicks,
                      Bytes(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 0)};
            for (int y = 0; y < spec.picture.height; ++y) {
                for (int x = 0; x < spec.picture.width; ++x) {
                    const Bytes rgba = rgbaOf(unit, spec.picture.at(x, y));
                    std::copy(rgba.begin(), rgba.end(),
                              shot.rgba.begin() +
                                  4 * ((spec.y + y) * static_cast<std::ptrdiff_t>(canvas.width) +
                                       spec.x + x));
                }
            }
            shots.push_back(std::move(shot));
            shots.push_back(
                {unit.pts + *spec.stopDelay * kDelayTicks, Bytes(shots.back().rgba.size(), 0)});
        }
        return shots;
    }

    // Same pictures at the same times: opacity exact, and where a pixel is
    // not fully transparent the same colour, told by the Y, Cb, Cr that
    // each decoder's matrix gives back for its RGB.
    static void expectSameShots(const std::vector<Shot>& actual, Matrix actualMatrix,
                                const std::vector<Shot>& expected, Matrix expectedMatrix,
                                Canvas canvas, const std::string& what) {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        std::unordered_map<std::uint64_t, bool> judged;
        for (std::size_t n = 0; n < actual.size(); ++n) {
            EXPECT_NEAR(actual[n].pts, expected[n].pts, kTimeTolerance) << what << " shot " << n;
            int wrong = 0;
            std::string first;
            for (std::size_t p = 0; p < actual[n].rgba.size(); p += 4) {
                const std::uint8_t* a = &actual[n].rgba[p];
                const std::uint8_t* e = &expected[n].rgba[p];
                bool same = a[3] == e[3];
                if (same && e[3] != 0) {
                    // A picture has few colours: each pair is judged once.
                    const std::uint64_t pair =
                        std::uint64_t{a[0]} << 40 | std::uint64_t{a[1]} << 32 |
                        std::uint64_t{a[2]} << 24 | e[0] << 16 | e[1] << 8 | e[2];
                    auto known = judged.find(pair);
                    if (known == judged.end()) {
                        const auto ac = ycbcrOf({a[0], a[1], a[2]}, actualMatrix);
                        const auto ec = ycbcrOf({e[0], e[1], e[2]}, expectedMatrix);
                        known =
                            judged
                                .emplace(pair, std::abs(ac.y - ec.y) <= kColourTolerance &&
                                                   std::abs(ac.cb - ec.cb) <= kColourTolerance &&
                                                   std::abs(ac.cr - ec.cr) <= kColourTolerance)
                                .first;
                    }
                    same = known->second;
                }
                if (!same && wrong++ == 0) {
                    std::ostringstream where;
                    where << "first at x " << (p / 4) % canvas.width << " y "
                          << (p / 4) / canvas.width << ": rgba " << +a[0] << "," << +a[1] << ","
                          << +a[2] << "," << +a[3] << " instead of " << +e[0] << "," << +e[1] << ","
                          << +e[2] << "," << +e[3];
                    first = where.str();
                }
            }
            EXPECT_EQ(wrong, 0) << what << " shot " << n << ": " << wrong << " pixels differ, "
                                << first;
        }
    }

    void expectMkvmergeTakes(const std::string& sup) {
        if (!test::haveProgram("mkvmerge")) {
            GTEST_SKIP() << "mkvmerge is not installed (scripts/install-deps.sh test installs it)";
        }
        const std::string mkv = dir.file("converted.mkv");
        const auto merge =
            test::runCommand("mkvmerge -q -o " + shellQuote(mkv) + " " + shellQuote(sup) + " 2>&1");
        ASSERT_EQ(merge.status, 0) << merge.output;
        const auto identify = test::runCommand("mkvmerge -J " + shellQuote(mkv));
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
        test::SubpictureSpec spec;
        spec.x = 100;
        spec.y = 300;
        spec.picture = randomPicture(520, 40, 4, 1);
        spec.stopDelay = 150;
        units.push_back({spec, 90000});
    }
    {
        // Large enough to be cut over several packets; other colours and
        // contrasts, shown a little after its PTS.
        test::SubpictureSpec spec;
        spec.x = 20;
        spec.y = 20;
        spec.picture = randomPicture(680, 120, 4, 2, 4);
        spec.colours = {5, 9, 12, 15};
        spec.contrast = {0, 8, 15, 11};
        spec.startDelay = 10;
        spec.stopDelay = 200;
        units.push_back({spec, 5 * 90000});
    }
    {
        test::SubpictureSpec spec;
        spec.x = 0;
        spec.y = 400;
        spec.picture = randomPicture(720, 80, 4, 3);
        spec.colours = {1, 14, 2, 7};
        spec.contrast = {3, 15, 6, 15};
        spec.stopDelay = 90;
        units.push_back({spec, 10 * 90000});
    }
    ASSERT_GT(test::subpictureUnit(units[1].spec).size(), 2 * test::kPackSize);

    const std::string evo = evoOf(units);
    const auto source = render(evo, canvas, defaultPaletteOption());
    const auto rgbaOf = [](const PlacedUnit& unit, int value) {
        const int grey = 17 * unit.spec.colours[value];
        return Bytes{static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                     static_cast<std::uint8_t>(grey),
                     static_cast<std::uint8_t>(unit.spec.contrast[value] * 17)};
    };
    expectSameShots(source, kBt601, expectedShots(units, canvas, rgbaOf), kBt601, canvas,
                    "ffmpeg from the EVO");

    std::vector<std::string> warnings;
    const std::string sup = convertedSup(evo, {}, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    expectSameShots(render(sup, canvas, "-f sup"), kBt601, source, kBt601, canvas,
                    "ffmpeg from our PGS");
    expectMkvmergeTakes(sup);
    expectSameShots(render(dir.file("converted.mkv"), canvas), kBt601, source, kBt601, canvas,
                    "ffmpeg from the MKV");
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
std::vector<test::YCbCr> hdPalette(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<test::YCbCr> palette;
    while (palette.size() < 256) {
        const test::YCbCr colour{static_cast<std::uint8_t>(16 + random() % 220),
                                 static_cast<std::uint8_t>(16 + random() % 225),
                                 static_cast<std::uint8_t>(16 + random() % 225)};
        auto inside = [](Rgb c) {
            return std::min({c.r, c.g, c.b}) > 4 && std::max({c.r, c.g, c.b}) < 251;
        };
        if (inside(rgbOf(colour, kBt601)) && inside(rgbOf(colour, kBt709))) {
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
        test::SubpictureSpec spec;
        spec.layout = test::UnitLayout::Hd;
        spec.x = 300;
        spec.y = 850;
        spec.picture = randomPicture(1200, 120, 256, 11);
        spec.palette = hdPalette(12);
        spec.transparency = hdTransparency(13);
        spec.stopDelay = 250;
        units.push_back({spec, 2 * 90000});
    }
    {
        // Coded in more than 64 KiB, so the PGS object takes several
        // segments; values 0-3 use the short colour code.
        test::SubpictureSpec spec;
        spec.layout = test::UnitLayout::Hd;
        spec.x = 100;
        spec.y = 100;
        spec.picture = randomPicture(1000, 150, 256, 21, 3);
        spec.palette = hdPalette(22);
        spec.transparency = hdTransparency(23);
        spec.startDelay = 30;
        spec.stopDelay = 300;
        units.push_back({spec, 8 * 90000});
    }
    ASSERT_GT(test::subpictureUnit(units[1].spec).size(), 3 * test::kPackSize);

    const std::string evo = evoOf(units);
    const auto source = render(evo, canvas);
    const auto rgbaOf = [](const PlacedUnit& unit, int value) {
        const Rgb rgb = rgbOf(unit.spec.palette[value], kBt601);
        return Bytes{static_cast<std::uint8_t>(rgb.r), static_cast<std::uint8_t>(rgb.g),
                     static_cast<std::uint8_t>(rgb.b),
                     static_cast<std::uint8_t>(255 - unit.spec.transparency[value])};
    };
    expectSameShots(source, kBt601, expectedShots(units, canvas, rgbaOf), kBt601, canvas,
                    "ffmpeg from the EVO");

    // The palette of an HD picture goes over unchanged: players mix it with
    // the video, which is BT.709 at this size.
    std::vector<std::string> warnings;
    const std::string sup = convertedSup(evo, {}, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_GE(objectSegments(test::readFile(sup)), 1 + 2) << "the second picture in several";
    expectSameShots(render(sup, canvas, "-f sup"), kBt709, source, kBt601, canvas,
                    "ffmpeg from our PGS");
    expectMkvmergeTakes(sup);
    expectSameShots(render(dir.file("converted.mkv"), canvas), kBt709, source, kBt601, canvas,
                    "ffmpeg from the MKV");
}

}  // namespace
}  // namespace tarnwick
