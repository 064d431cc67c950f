// Read EVO's message log for the sample disc, against golden files that were
// checked by hand line by line: a diff shows any change a user would see.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/read_evo.h"
#include "tests/support/disc_fixture.h"
#include "tools/sample_disc.h"

namespace tarnwick {
namespace {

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

class ReadEvoGolden : public testing::TestWithParam<std::pair<bool, const char*>> {};

TEST_P(ReadEvoGolden, SampleDiscLog) {
    const auto [continueTicked, golden] = GetParam();
    test::DiscFixture disc;
    const auto sample = sample::writeSampleDisc(disc.dir.path() / "disc");
    disc.choose(sample.feature1.string());
    disc.state.options.cbContinue = continueTicked;
    readEvoCommand(disc.state, disc.host);
    const auto expected = goldenLines(golden);
    EXPECT_EQ(disc.host.lines, expected);
    if (disc.host.lines != expected) {
        std::ostringstream actual;
        for (const auto& line : disc.host.lines) {
            actual << line << "\n";
        }
        ADD_FAILURE() << "the log now reads:\n" << actual.str();
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, ReadEvoGolden,
                         testing::Values(std::pair{true, "read_evo_sample_disc.txt"},
                                         std::pair{false, "read_evo_sample_disc_first_file.txt"}));

}  // namespace
}  // namespace tarnwick
