/*
 * Checks small shared pieces of the program: the fixed calls that close every command, the time
 * and hex text formatters, the defaults of a fresh ProgramState and how the stream boxes reset.
 * Each test builds its own objects, so none depends on another.
 */
#include "base/host.h"

#include <gtest/gtest.h>

#include "base/text_format.h"
#include "commands/program_state.h"
#include "tests/support/recording_host.h"

namespace tarnwick {
namespace {

using test::RecordingHost;

// finishCommand on a RecordingHost leaves two log lines, "Done." and an empty one. It also leaves
// two status texts, "Ready" and then an empty text, each recorded with its number.
TEST(Host, EveryCommandClosesWithTheSameFourCalls) {
    RecordingHost host;
    finishCommand(host);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"Done.", ""}));
    EXPECT_EQ(host.status, (std::vector<RecordingHost::StatusText>{{"Ready", 0}, {"", 1}}));
}

TEST(TextFormat, LongTimeFormat) {
    struct Case {
        double seconds;
        const char* text;
    };
    // formatLongTime takes a fraction of a day, so each case divides its seconds by 86400. For
    // example, 10*128-10+1 is 1271 s, which is 21 min 11 s, and 3600*13+61 is 46861 s, which gives
    // 13:01:01.
    const Case cases[] = {
        {0, "0:00:00"},
        {1, "0:00:01"},
        {30.03, "0:00:30"},                // 720 pictures at 24000/1001
        {10.0 * 128 - 10 + 1, "0:21:11"},  // remaining-time example of the pass
        {3600 * 13 + 61, "13:01:01"},
        {86400 + 5, "0:00:05"},  // only the part below a day counts
        {0.9996, "0:00:01"},     // a date-time is held to the millisecond
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLongTime(c.seconds / 86400), c.text) << c.seconds;
    }
}

TEST(TextFormat, Hex8) {
    EXPECT_EQ(hex8(0), "00000000");
    EXPECT_EQ(hex8(0x1ABCDEF), "01ABCDEF");
    EXPECT_EQ(hex8(0xFFFFFFFF), "FFFFFFFF");
}

// hex pads with zeros up to the given digit count but never cuts. 0x1ABC at 2 digits stays "1ABC",
// 0 at 0 digits still gives one "0", and letters are uppercase.
TEST(TextFormat, HexPadsToTheDigitsAndKeepsWiderValues) {
    struct Case {
        std::uint64_t value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0x1A2B3, 16, "000000000001A2B3"},
        {0xFEDCBA98, 16, "00000000FEDCBA98"},
        {0xC9, 2, "C9"},
        {0x5, 2, "05"},
        {0x1ABC, 2, "1ABC"},  // a wider value keeps its digits
        {0xFFFFFFFFFFFFFFFF, 4, "FFFFFFFFFFFFFFFF"},
        {0, 0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(c.value, c.digits), c.text) << c.text;
    }
    EXPECT_EQ(hex2(0xAB), "AB");
}

// Every tickbox option starts on, the work folder starts empty and no box is ticked. The
// subpicture box at index 1 carries a hint that index 0 leaves empty.
TEST(ProgramState, FreshStateHoldsTheDesignValues) {
    ProgramState state;
    EXPECT_EQ(state.ReadBuffer.size(), 262144u);
    EXPECT_FALSE(state.CancelRequested);
    EXPECT_FALSE(state.DemuxRunning);
    EXPECT_TRUE(state.options.cbContinue && state.options.cbFastCheck && state.options.cbCountFr &&
                state.options.cbDetails);
    EXPECT_EQ(state.options.eVideoExt, "mpv");
    EXPECT_EQ(state.options.eAudioExt, "mpa");
    EXPECT_EQ(state.options.eSubExt, "sup");
    EXPECT_TRUE(state.options.eWorkdir.empty());
    EXPECT_EQ(state.boxes.at(StreamKind::Video, 7).caption, "Video stream");
    EXPECT_EQ(state.boxes.at(StreamKind::Audio, 0).caption, "Audio stream");
    EXPECT_EQ(state.boxes.at(StreamKind::Subpicture, 0).hint, "");
    EXPECT_EQ(state.boxes.at(StreamKind::Subpicture, 1).hint,
              "Check the desired subpicture streams");
    EXPECT_FALSE(state.boxes.anyChecked());
}

// Resetcbs clears enabled and sets each caption to its kind's "No ..." text, but leaves checked
// and hint alone. anyChecked looks only at checked, so it still sees the disabled audio box until
// that box is unticked.
TEST(StreamBoxes, ResetDisablesAndRecaptionsButKeepsTicksAndHints) {
    StreamBoxes boxes;
    boxes.at(StreamKind::Audio, 3) = {"DD+.stream.03", "", true, true};
    boxes.at(StreamKind::Subpicture, 2).enabled = true;
    boxes.Resetcbs();
    EXPECT_FALSE(boxes.at(StreamKind::Audio, 3).enabled);
    EXPECT_TRUE(boxes.at(StreamKind::Audio, 3).checked);
    EXPECT_EQ(boxes.at(StreamKind::Audio, 3).caption, "No audio stream");
    EXPECT_EQ(boxes.at(StreamKind::Video, 0).caption, "No video stream");
    EXPECT_EQ(boxes.at(StreamKind::Subpicture, 2).caption, "No subpicture");
    EXPECT_EQ(boxes.at(StreamKind::Subpicture, 2).hint, "Check the desired subpicture streams");
    EXPECT_TRUE(boxes.anyChecked()) << "a disabled box still counts while ticked";
    boxes.at(StreamKind::Audio, 3).checked = false;
    EXPECT_FALSE(boxes.anyChecked());
}

}  // namespace
}  // namespace tarnwick
