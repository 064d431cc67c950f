/*
 * Drives runPassOverSequence through a recording host and checks which files a pass is given, in
 * what order, and which log and status lines come with them. walk builds one SequencePass whose
 * callbacks record each file and can ask for a stop, then copies the host lines and filesRead once
 * the run is over. Sequences come from clipSequence for an explicit list, or from
 * sourceAndContinuation for a feature that may go on into its next file.
 */
#include "commands/source_sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "commands/continuation.h"
#include "commands/program_state.h"
#include "commands/source_selection.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/recording_host.h"

namespace tarnwick {
namespace {

// A walk that records which files its pass saw and where the outputs would
// be created among the log lines.
struct Walk {
    std::vector<std::string> passed;
    std::vector<std::string> lines;
    std::vector<FileRead> filesRead;
};

// stopInFirstPass sets CancelRequested from inside the pass, so the first clip's pass ends with a
// request to stop.
Walk walk(ProgramState& state, test::RecordingHost& host, const SourceSequence& sequence,
          bool stopInFirstPass = false) {
    Walk walked;
    SequencePass pass;
    pass.openingName = "FIRST";
    pass.activity = [](const std::string& name, std::size_t n) {
        return "Reading " + name + " #" + std::to_string(n);
    };
    // The "(outputs)" marker lands after the opening lines and before the first Continue line,
    // which pins down when this hook runs.
    pass.beforeFirstPass = [&host] { host.log("(outputs)"); };
    pass.pass = [&](InputFile& file) {
        walked.passed.push_back(file.path());
        state.CancelRequested = stopInFirstPass;
    };
    runPassOverSequence(state, host, sequence, pass);
    walked.lines = host.lines;
    walked.filesRead = state.filesRead;
    return walked;
}

class SourceSequenceTest : public testing::Test {
  protected:
    // Writes 16 zero bytes, far below a megabyte, which is why the size line reads 0 Mbytes.
    std::string fileOf(const std::string& name) {
        const std::string path = dir.file(name);
        sample::writeFile(path, sample::filled(16, 0));
        return path;
    }

    sample::TempDir dir{"tarnwick_sequence"};
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    test::RecordingHost host;
};

TEST_F(SourceSequenceTest, ClipsAreReadInOrderWithTheirLines) {
    const std::vector<std::string> files = {fileOf("A.EVO"), fileOf("B.EVO"), fileOf("C.EVO")};
    const Walk walked = walk(*state, host, clipSequence(*state, files, "Read EVO"));
    EXPECT_EQ(walked.passed, files);
    EXPECT_EQ(walked.lines,
              (std::vector<std::string>{"Opening file FIRST", "File size: 0 Mbytes.", "(outputs)",
                                        "Continue on B.EVO", "Continue on C.EVO"}));
    ASSERT_EQ(walked.filesRead.size(), 3U);
    EXPECT_EQ(walked.filesRead[2].path, files[2]);
    EXPECT_EQ(host.status.front().text, "Opening");
    // The activity text numbers C.EVO, the third clip, as 2, so the count starts at 0.
    EXPECT_EQ(host.status.back().text, "Reading C.EVO #2");
}

// The cancel set during the first pass is honoured: B.EVO is never passed, and no Continue line
// follows the outputs marker.
TEST_F(SourceSequenceTest, AStoppedPassGoesOnIntoNoFurtherClip) {
    const std::vector<std::string> files = {fileOf("A.EVO"), fileOf("B.EVO")};
    const Walk walked = walk(*state, host, clipSequence(*state, files, "Demux"), true);
    EXPECT_EQ(walked.passed, std::vector<std::string>{files[0]});
    EXPECT_EQ(walked.lines.back(), "(outputs)");
}

TEST_F(SourceSequenceTest, NoClipIsRefused) {
    EXPECT_THROW(clipSequence(*state, {}, "Demux"), std::invalid_argument);
}

// With cbContinue set, the sequence takes a second pass and logs the Continue line only when
// FEATURE_2.EVO was written beside FEATURE_1.EVO.
TEST_F(SourceSequenceTest, AFeatureGoesOnIntoItsSecondFileOnlyWhenItIsThere) {
    for (const bool secondThere : {true, false}) {
        SCOPED_TRACE(secondThere);
        sample::TempDir dir("tarnwick_feature");
        const std::string first = dir.file("FEATURE_1.EVO");
        sample::writeFile(first, sample::filled(16, 0));
        if (secondThere) {
            sample::writeFile(dir.file("FEATURE_2.EVO"), sample::filled(16, 0));
        }
        auto state = std::make_unique<ProgramState>();
        state->options.cbContinue = true;
        state->options.eEVOfile = first;
        EVOadj(*state);
        test::RecordingHost host;
        const Continuation continuation = findContinuation(*state);
        const Walk walked = walk(*state, host, sourceAndContinuation(*state, continuation, host));
        EXPECT_EQ(walked.passed.size(), secondThere ? 2U : 1U);
        EXPECT_EQ(walked.lines.back(), secondThere ? "Continue on FEATURE_2.EVO" : "(outputs)");
    }
}

}  // namespace
}  // namespace tarnwick
