// Read EVO's message log for the sample disc, against golden files that were
// checked by hand line by line: a diff shows any change a user would see.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/program_state.h"
#include "commands/read_evo.h"
#include "sample/sample_disc.h"
#include "tests/support/disc_fixture.h"

namespace tarnwick {
namespace {

// Reads a golden file from the source tree's tests/golden folder into lines, without their line
// ends. A missing file records a failure through EXPECT_TRUE and yields no lines, so the
// comparison that follows fails as well instead of the test stopping here.
std::vector<std::string> goldenLines(const std::string& name) {
    std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/tests/golden/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Each parameter pairs the Continue option with the golden file that holds the log expected for
// that setting.
class ReadEvoGolden : public testing::TestWithParam<std::pair<bool, const char*>> {};

TEST_P(ReadEvoGolden, SampleDiscLog) {
    const auto [continueTicked, golden] = GetParam();
    test::DiscFixture disc;
    // The fixture writes the sample disc into its own temporary folder, so each instantiation
    // reads a fresh copy.
    const auto sample = sample::writeSampleDisc(disc.dir.path() / "disc");
    disc.choose(sample.feature1.string());
    disc.state.options.cbContinue = continueTicked;
    readEvoCommand(disc.state, disc.host);
    const auto expected = goldenLines(golden);
    EXPECT_EQ(disc.host.lines, expected);
    // EXPECT_EQ prints the two vectors element by element, which is hard to read. On a mismatch
    // the whole new log is printed once more as plain text, so it can be set beside the golden
    // file.
    if (disc.host.lines != expected) {
        std::ostringstream actual;
        for (const auto& line : disc.host.lines) {
            actual << line << "\n";
        }
        ADD_FAILURE() << "the log now reads:\n" << actual.str();
    }
}

// With Continue ticked the log is compared with read_evo_sample_disc.txt, and with it unticked
// with read_evo_sample_disc_first_file.txt.
INSTANTIATE_TEST_SUITE_P(BothWays, ReadEvoGolden,
                         testing::Values(std::pair{true, "read_evo_sample_disc.txt"},
                                         std::pair{false, "read_evo_sample_disc_first_file.txt"}));

// What the log says of each stream, also as fields: the values of the golden
// log's first file, since a stream keeps what the first file of the feature
// showed of it; details off changes only the analysers' fields.
TEST(ReadEvoFindings, TheGoldenLogsValuesAsFields) {
    // Runs the read twice. Codes and first PTS must match either way, while analyser fields such
    // as width are only filled with details on.
    for (const bool details : {true, false}) {
        SCOPED_TRACE(details ? "with details" : "without details");
        test::DiscFixture disc;
        const auto sample = sample::writeSampleDisc(disc.dir.path() / "disc");
        disc.choose(sample.feature1.string());
        disc.state.options.cbDetails = details;
        readEvoCommand(disc.state, disc.host);
        const PassFindings& findings = disc.state.findings;

        // Slots are addressed by stream kind and slot number; here video slot 0 holds VC-1, whose
        // code is 0x55.
        const StreamFindings& video = findings.perSlot.at(StreamKind::Video, 0);
        EXPECT_EQ(video.code, 0x55);
        EXPECT_EQ(video.firstPts, 0x00016E3Au);
        EXPECT_EQ(video.width.has_value(), details);
        if (details) {
            EXPECT_EQ(video.width, 1920);
            EXPECT_EQ(video.height, 1080);
            EXPECT_EQ(video.frameRateNumerator, 24000u);
            EXPECT_EQ(video.frameRateDenominator, 1001u);
            EXPECT_EQ(video.profile, "Advanced");
            EXPECT_EQ(video.level, "3");
            EXPECT_EQ(video.aspectRatio, "1:1 (square samples)");
        }

        const StreamFindings& ddPlus = findings.perSlot.at(StreamKind::Audio, 1);
        EXPECT_EQ(ddPlus.code, 0xC1);
        EXPECT_EQ(ddPlus.firstPts, 0x00015F90u);
        if (details) {
            EXPECT_EQ(ddPlus.samplingRate, 48000);
            EXPECT_EQ(ddPlus.bitRate, 384000);
            EXPECT_EQ(ddPlus.channelMode, "3/2");
            EXPECT_EQ(ddPlus.lfe, true);
        }
        // DTS gets a code and a first PTS, but no sampling rate even with details on.
        const StreamFindings& dts = findings.perSlot.at(StreamKind::Audio, 2);
        EXPECT_EQ(dts.code, 0x8A);
        EXPECT_EQ(dts.firstPts, 0x00015F90u);
        EXPECT_FALSE(dts.samplingRate) << "no analyser reads DTS-HD";

        EXPECT_EQ(findings.perSlot.at(StreamKind::Subpicture, 2).code, 0x22);
        EXPECT_EQ(findings.perSlot.at(StreamKind::Subpicture, 2).firstPts, 0x0001A8E2u);
        // Audio slot 5 holds no stream in the sample, so its code is kNoStream and its firstPts
        // tests false.
        EXPECT_EQ(findings.perSlot.at(StreamKind::Audio, 5).code, kNoStream)
            << "an empty slot has no findings";
        EXPECT_FALSE(findings.perSlot.at(StreamKind::Audio, 5).firstPts);
    }
}

}  // namespace
}  // namespace tarnwick
