// Subpictures demultiplexed as PGS subtitles ("Files for muxing"): the same
// subtitles whichever way the disc's packets carry the units' time stamps,
// and times that keep increasing where the time stamps wrap.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/demux_command.h"
#include "commands/read_evo.h"
#include "sample/sample_disc.h"
#include "sample/subpicture_packets.h"
#include "sample/subpicture_units.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/pgs_compositions.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using sample::Bytes;

// Read EVO and Demux of one file with "Files for muxing" into `folder`;
// the warnings.
std::vector<std::string> demuxForMuxing(const std::string& source, const std::string& folder) {
    test::DiscFixture disc;
    disc.choose(source);
    disc.state.options.cbContinue = false;
    disc.state.options.cbDetails = false;
    disc.state.options.cbFilesForMuxing = true;
    disc.state.options.eWorkdir = folder;
    fs::create_directories(folder);
    readEvoCommand(disc.state, disc.host);
    demuxCommand(disc.state, disc.host);
    return disc.host.warnings;
}

// The sample repeats each unit's PTS on every packet of the unit in a copy
// (nothing else changes): the PGS files of both are the same.
TEST(PgsOutput, ADiscAndItsCopyWithRepeatedPtsGiveTheSamePgsFiles) {
    sample::TempDir dir("tarnwick_pgs");
    const auto sample = sample::writeSampleDisc(dir.path() / "disc");
    const Bytes original = sample::readFile(sample.feature1.string());
    const Bytes repeated = sample::withRepeatedSubpicturePts(original);
    ASSERT_EQ(repeated.size(), original.size());
    ASSERT_NE(repeated, original);
    fs::create_directories(dir.path() / "copy");
    const std::string copy = (dir.path() / "copy" / "FEATURE_1.EVO").string();
    sample::writeFile(copy, repeated);

    const std::string fromDisc = dir.file("disc-out");
    const std::string fromCopy = dir.file("copy-out");
    const auto discWarnings = demuxForMuxing(sample.feature1.string(), fromDisc);
    const auto copyWarnings = demuxForMuxing(copy, fromCopy);
    EXPECT_TRUE(discWarnings.empty()) << discWarnings.front();
    EXPECT_TRUE(copyWarnings.empty()) << copyWarnings.front();
    int files = 0;
    for (const std::string& name : sample::filesIn(fromDisc)) {
        if (!name.ends_with(".sup")) {
            continue;
        }
        ++files;
        const Bytes sup = sample::readFile(fromDisc + "/" + name);
        EXPECT_GE(test::pgsCompositions(sup).size(), 2u) << name;  // shown, cleared
        EXPECT_TRUE(sup == sample::readFile(fromCopy + "/" + name)) << name;
    }
    EXPECT_EQ(files, 3);
}

// Units at 2^33 - 90000 + k * 45000 ticks, so that the time stamps wrap
// after the second; with video (from 3000 ticks before the first unit) the
// times count from the video's first picture, without it from the first
// unit: either way they keep increasing.
TEST(PgsOutput, TimesKeepIncreasingAcrossAPtsWrapWithAndWithoutVideo) {
    constexpr std::uint64_t kFirst = (std::uint64_t{1} << 33) - 90000;
    constexpr int kUnits = 6;
    for (const bool withVideo : {true, false}) {
        SCOPED_TRACE(withVideo ? "with video" : "without video");
        sample::EvoMuxer muxer;
        muxer.addNavigationPack(0, 1, {0xE0, 0xBD});
        for (int k = 0; k < kUnits; ++k) {
            const std::uint64_t pts = kFirst + 45000 * static_cast<std::uint64_t>(k);
            if (withVideo) {
                const std::uint64_t picture = (pts - 3000) % (std::uint64_t{1} << 33);
                muxer.addUnit({0xE0, {}, {}}, Bytes{0x00, 0x00, 0x01, 0x00, 0x10, 0x20}, picture,
                              picture);
            }
            sample::SubpictureContent content;
            content.x = 100 + 10 * k;  // each a picture of its own
            content.y = 400;
            content.picture = {16, 8, std::vector<std::uint8_t>(128, 1)};
            content.stopDelay = 176;
            muxer.addUnit({0xBD, 0x20, {}}, sample::subpictureUnit(content),
                          pts % (std::uint64_t{1} << 33));
        }
        sample::TempDir dir("tarnwick_pgs_wrap");
        fs::create_directories(dir.path() / "HVDVD_TS");
        const std::string source = (dir.path() / "HVDVD_TS" / "WRAP.EVO").string();
        sample::writeFile(source, muxer.bytes());
        const std::string out = dir.file("out");
        const auto warnings = demuxForMuxing(source, out);
        EXPECT_TRUE(warnings.empty()) << warnings.front();

        const auto shown = test::pgsCompositions(sample::readFile(out + "/WRAP.Subpicture.00.sup"));
        const std::uint32_t first = withVideo ? 3000 : 0;
        std::vector<test::PgsComposition> expected;
        for (std::uint32_t k = 0; k < kUnits; ++k) {
            expected.push_back({first + 45000 * k, true});
        }
        expected.push_back({first + 45000 * (kUnits - 1) + 176 * 1024, false});
        EXPECT_EQ(shown, expected);
    }
}

}  // namespace
}  // namespace tarnwick
