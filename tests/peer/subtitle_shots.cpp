/*
 * Renders subtitle streams with the ffmpeg command line and compares the result with pictures
 * built from the muxed units. renderSubtitles runs ffmpeg once and pairs each raw RGBA frame with
 * the pts that showinfo logs, converted to 90 kHz. expectedShots paints each unit's picture onto a
 * blank canvas and adds blank shots where a picture ends. expectSameShots then compares the two
 * lists shot by shot. Colours are compared in Y, Cb, Cr, so outputs from decoders with different
 * matrices can still match.
 */
#include "tests/peer/subtitle_shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <unordered_map>

namespace tarnwick::test {

namespace {

// ffmpeg's subpicture decoder keeps times in milliseconds, and Matroska
// too: 2 ms cover the rounding, far below a frame.
constexpr std::int64_t kTimeTolerance = 180;
// ffmpeg's decoders round Y, Cb, Cr to RGB in their own ways.
constexpr int kColourTolerance = 2;

// Reads only the alpha byte of each 4-byte pixel, starting at index 3. A canvas with no opaque
// pixel counts as blank, and so does an empty buffer.
bool blank(const sample::Bytes& rgba) {
    for (std::size_t n = 3; n < rgba.size(); n += 4) {
        if (rgba[n] != 0) {
            return false;
        }
    }
    return true;
}

std::string readText(const std::string& path) {
    const sample::Bytes bytes = sample::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Stretches video range to full range: Y 16..235 to 0..255, and Cb, Cr around 128 by 255/224. R
// and B then follow from Cr and Cb, and G is solved from the luma equation. Example: Y 235 with Cb
// = Cr = 128 gives y = 255, r = b = 255 and g = (255 - kr·255 - kb·255)/kg = 255.
Rgb rgbOf(const sample::YCbCr& c, Matrix m) {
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

// The inverse of rgbOf. Each code is clamped to 0..255 before rounding, so an out-of-gamut value
// saturates instead of wrapping in the uint8_t. Example: white 255,255,255 gives y = 255, and so Y
// 235, Cb 128, Cr 128 under either matrix.
sample::YCbCr ycbcrOf(Rgb c, Matrix m) {
    const double y = m.kr * c.r + (1 - m.kr - m.kb) * c.g + m.kb * c.b;
    auto code = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return {code(16 + y * 219 / 255), code(128 + (c.b - y) / (2 * (1 - m.kb)) * 224 / 255),
            code(128 + (c.r - y) / (2 * (1 - m.kr)) * 224 / 255)};
}

std::vector<Shot> renderSubtitles(const sample::TempDir& work, const std::string& input,
                                  Canvas canvas, const std::string& inputOptions,
                                  int subtitleStream) {
    const std::string frames = work.file("frames.rgba");
    const std::string log = work.file("render.log");
    const std::string size = std::to_string(canvas.width) + "x" + std::to_string(canvas.height);
    // -copyts keeps the stream's own timestamps. showinfo writes each frame's number and pts to
    // stderr, which goes to the log. Raw video writes frames back to back, so frame n starts at
    // byte n·frameSize of the frames file.
    const auto result =
        sample::runCommand("ffmpeg -nostdin -hide_banner -y -copyts -canvas_size " + size + " " +
                           inputOptions + " -i " + sample::shellQuote(input) +
                           " -filter_complex '[0:s:" + std::to_string(subtitleStream) +
                           "]format=rgba,showinfo' -fps_mode passthrough -f rawvideo " +
                           sample::shellQuote(frames) + " 2>" + sample::shellQuote(log));
    const std::string text = readText(log);
    // EXPECT rather than ASSERT, so whatever ffmpeg did write is still parsed, with the log shown
    // on failure.
    EXPECT_EQ(result.status, 0) << text;
    const sample::Bytes all = sample::readFile(frames);
    const std::size_t frameSize = static_cast<std::size_t>(canvas.width) * canvas.height * 4;
    // Times come in the stream's time base (milliseconds from Matroska).
    std::smatch base;
    if (!std::regex_search(text, base, std::regex(R"(time_base: (\d+)/(\d+))"))) {
        ADD_FAILURE() << "no time base in " << text;
        return {};
    }
    // Scales the time base to 90 kHz ticks. Example: time_base 1/1000 gives numerator 90000 and
    // denominator 1000, so pts 1500 becomes 1500·90000/1000 = 135000.
    const std::int64_t numerator = std::stoll(base[1]) * 90000;
    const std::int64_t denominator = std::stoll(base[2]);
    std::vector<Shot> shots;
    const std::regex ptsField(R"(\] n: *(\d+) pts: *(-?\d+))");
    for (std::sregex_iterator it(text.begin(), text.end(), ptsField), end; it != end; ++it) {
        const std::size_t n = std::stoul((*it)[1]);
        // A logged frame number whose bytes run past the end of the file ends the scan, instead of
        // reading outside the buffer.
        if ((n + 1) * frameSize > all.size()) {
            ADD_FAILURE() << "frame " << n << " missing";
            break;
        }
        Shot shot{std::stoll((*it)[2]) * numerator / denominator,
                  sample::Bytes(all.begin() + n * frameSize, all.begin() + (n + 1) * frameSize)};
        // Drops a leading blank frame and any frame identical to the last one kept. A blank frame
        // after a picture is kept, because it marks where that picture stops.
        if (shots.empty() ? blank(shot.rgba) : shot.rgba == shots.back().rgba) {
            continue;
        }
        shots.push_back(std::move(shot));
    }
    return shots;
}

std::vector<Shot> expectedShots(
    const std::vector<PlacedUnit>& units, Canvas canvas,
    const std::function<sample::Bytes(const PlacedUnit&, int)>& rgbaOf) {
    std::vector<Shot> shots;
    for (const PlacedUnit& unit : units) {
        const auto& content = unit.content;
        // The picture appears startDelay·1024 ticks after the unit's pts. Example: pts 9000 with
        // startDelay 2 gives 11048.
        Shot shot{unit.pts + content.startDelay * kDelayTicks,
                  sample::Bytes(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 0)};
        for (int y = 0; y < content.picture.height; ++y) {
            for (int x = 0; x < content.picture.width; ++x) {
                const sample::Bytes rgba = rgbaOf(unit, content.picture.at(x, y));
                // Each picture pixel lands at canvas pixel (content.x + x, content.y + y), in
                // row-major order at 4 bytes per pixel. The picture must therefore fit inside the
                // canvas.
                std::copy(rgba.begin(), rgba.end(),
                          shot.rgba.begin() +
                              4 * ((content.y + y) * static_cast<std::ptrdiff_t>(canvas.width) +
                                   content.x + x));
            }
        }
        shots.push_back(std::move(shot));
        // stopDelay is dereferenced without a check, so every unit passed in needs one.
        const std::int64_t stop = unit.pts + *content.stopDelay * kDelayTicks;
        // The neighbour is the next element of the vector, so units must be in display order.
        const PlacedUnit* next = &unit == &units.back() ? nullptr : &unit + 1;
        // A blank shot is added only when nothing replaces the picture by its stop. Example: stop
        // 20000 with the next start at 20000 adds none, while a next start at 20001 adds a blank
        // at 20000.
        if (next == nullptr || next->pts + next->content.startDelay * kDelayTicks > stop) {
            shots.push_back({stop, sample::Bytes(shots.back().rgba.size(), 0)});
        }
    }
    return shots;
}

void expectSameShots(const std::vector<Shot>& actual, Matrix actualMatrix,
                     const std::vector<Shot>& expected, Matrix expectedMatrix, Canvas canvas,
                     const std::string& what) {
    // ASSERT returns at once, because the loop below indexes both lists by the same n.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    std::unordered_map<std::uint64_t, bool> judged;
    for (std::size_t n = 0; n < actual.size(); ++n) {
        EXPECT_NEAR(actual[n].pts, expected[n].pts, kTimeTolerance) << what << " shot " << n;
        int wrong = 0;
        std::string first;
        for (std::size_t p = 0; p < actual[n].rgba.size(); p += 4) {
            const std::uint8_t* a = &actual[n].rgba[p];
            const std::uint8_t* e = &expected[n].rgba[p];
            // Opacity must match exactly. Colour is compared only where both alphas agree and are
            // nonzero, because ffmpeg's colour under a transparent pixel carries no meaning.
            bool same = a[3] == e[3];
            if (same && e[3] != 0) {
                // A picture has few colours: each pair is judged once.
                const std::uint64_t pair = std::uint64_t{a[0]} << 40 | std::uint64_t{a[1]} << 32 |
                                           std::uint64_t{a[2]} << 24 | e[0] << 16 | e[1] << 8 |
                                           e[2];
                auto known = judged.find(pair);
                if (known == judged.end()) {
                    const auto ac = ycbcrOf({a[0], a[1], a[2]}, actualMatrix);
                    const auto ec = ycbcrOf({e[0], e[1], e[2]}, expectedMatrix);
                    // Each side goes back to the Y, Cb, Cr its own decoder started from, so a
                    // BT.709 and a BT.601 rendering of the same palette entry compare equal within
                    // kColourTolerance.
                    known = judged
                                .emplace(pair, std::abs(ac.y - ec.y) <= kColourTolerance &&
                                                   std::abs(ac.cb - ec.cb) <= kColourTolerance &&
                                                   std::abs(ac.cr - ec.cr) <= kColourTolerance)
                                .first;
                }
                same = known->second;
            }
            // Every differing pixel is counted, but only the first is described, by its x, y and
            // both RGBA values.
            if (!same && wrong++ == 0) {
                std::ostringstream where;
                where << "first at x " << (p / 4) % canvas.width << " y " << (p / 4) / canvas.width
                      << ": rgba " << +a[0] << "," << +a[1] << "," << +a[2] << "," << +a[3]
                      << " instead of " << +e[0] << "," << +e[1] << "," << +e[2] << "," << +e[3];
                first = where.str();
            }
        }
        EXPECT_EQ(wrong, 0) << what << " shot " << n << ": " << wrong << " pixels differ, "
                            << first;
    }
}

}  // namespace tarnwick::test
