#include "output/filter_pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "engine/program_state.h"
#include "tests/support/evo_builder.h"

namespace tarnwick {
namespace {

using test::Bytes;
using test::StreamSpec;

StreamSpec vc1(std::uint8_t extension) {
    return {0xFD, {}, extension};
}
StreamSpec video(std::uint8_t streamId) {  // MPEG-2 0xE0-0xE1, H.264 0xE2-0xE3
    return {streamId, {}, {}};
}
StreamSpec mpegAudio(std::uint8_t streamId) {
    return {streamId, {}, {}};
}
StreamSpec substream(std::uint8_t id) {  // private stream 1
    return {0xBD, id, {}};
}

// One pack of the stream; the same data, time stamp and SCR under another
// identifier give the pack as the rebuilt file must hold it.
Bytes packOf(const StreamSpec& stream) {
    return test::streamPack(stream, test::counting(700, 0x10), 90000, 6000);
}

bool filter(ProgramState& state, Bytes& pack) {
    return FilterPack(state, std::span<std::uint8_t>(pack));
}

TEST(FilterPack, StreamsOutsideTheNumberedClassesKeepTheirIdentifiers) {
    // All of them found and unticked: none of them is left out, none takes a
    // number, and none is given "no identifier".
    const std::vector<StreamSpec> others = {
        substream(0x80),  // Dolby Digital
        substream(0xA1),  // LPCM
        substream(0xB2),  // MLP
        substream(0xC9),  // Dolby Digital Plus beyond 0xC8
        substream(0xCF),  //
        substream(0x30),  // subpicture beyond 0x2F
        substream(0x3F),  //
        substream(0x65),  // extended subpicture
        vc1(0x57),        // another stream_id_extension
        vc1(0x71),        //
    };
    ProgramState state;
    state.streams.resetForPass();
    state.streams.AudioCodes[0] = 0x80;
    state.streams.AudioCodes[1] = 0xA1;
    state.streams.AudioCodes[2] = 0xB2;
    state.streams.AudioCodes[9] = 0xC9;
    state.streams.SubpictureCodes[5] = 0x65;
    for (const StreamSpec& stream : others) {
        Bytes pack = packOf(stream);
        const Bytes before = pack;
        EXPECT_TRUE(filter(state, pack));
        EXPECT_EQ(pack, before);
    }
    EXPECT_EQ(state.renumbering.NextAudioNumber, 0);
    EXPECT_EQ(state.renumbering.NextSubpictureNumber, 0);
    EXPECT_EQ(state.renumbering.NextVideoNumber, 0);

    // The first numbered stream still gets number 0.
    Bytes ddPlus = packOf(substream(0xC5));
    EXPECT_TRUE(filter(state, ddPlus));
    EXPECT_EQ(ddPlus, packOf(substream(0xC0)));
}

TEST(FilterPack, NumbersBeyondAClassNeverRepeatNorLeaveIt) {
    // As at program start: no stream is in the table, so every stream is
    // kept and numbered by its first pack.
    struct Step {
        StreamSpec source;
        StreamSpec rebuilt;
    };
    const Step steps[] = {
        {vc1(0x55), vc1(0x55)},              // video 0
        {vc1(0x56), vc1(0x56)},              // video 1
        {video(0xE0), video(0xE0)},          // video 2 has no room among 0xE0-0xE1: its own
        {substream(0x8F), substream(0x88)},  // audio 0
        {substream(0xC0), substream(0xC1)},  // audio 1 to 7
        {substream(0xC1), substream(0xC2)},  //
        {substream(0xC2), substream(0xC3)},  //
        {substream(0xC3), substream(0xC4)},  //
        {substream(0xC4), substream(0xC5)},  //
        {substream(0xC5), substream(0xC6)},  //
        {substream(0xC6), substream(0xC7)},  //
        {substream(0x88), substream(0x89)},  // audio 8: no room; 0x88 is taken, 0x89 is free
        {substream(0xC7), substream(0xC0)},  // audio 9: no room; 0xC7 is taken, 0xC0 is free
        {substream(0xC8), substream(0xC8)},  // audio 10: no room; its own is free
        {mpegAudio(0xD3), mpegAudio(0xD3)},  // audio 11: no room among 0xD0-0xD7
        {substream(0x8F), substream(0x88)},  // later packs keep the first decision
        {video(0xE0), video(0xE0)},          //
        {substream(0xC7), substream(0xC0)},  //
        {substream(0x23), substream(0x20)},  // subpicture 0
        {substream(0xC9), substream(0xC9)},  // never numbered
    };
    ProgramState state;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        Bytes pack = packOf(step.source);
        EXPECT_TRUE(filter(state, pack));
        EXPECT_EQ(pack, packOf(step.rebuilt));
    }
}

TEST(FilterPack, SystemHeadersStateTheTickedBoxes) {
    struct Case {
        const char* what;
        int videoTicked;
        int audioTicked;
        int sourceVideoBound;
        int sourceAudioBound;
    };
    const Case cases[] = {
        {"as at program start, nothing ticked", 0, 0, 1, 5},
        {"two video and three audio boxes", 2, 3, 1, 8},
        {"every audio box", 1, 16, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramState state;
        for (int k = 0; k < c.videoTicked; ++k) {
            state.boxes.video[k].checked = true;
        }
        for (int k = 0; k < c.audioTicked; ++k) {
            // A ticked box counts whether it is enabled or not.
            state.boxes.audio[15 - k].checked = true;
            state.boxes.audio[15 - k].enabled = k % 2 == 0;
        }
        for (auto& box : state.boxes.subpicture) {
            box.checked = true;  // subpictures have no bound
        }
        const std::vector<std::uint8_t> entries = {0xE0, 0xBD, 0xBF};
        Bytes pack = test::navigationPack(c.sourceAudioBound, c.sourceVideoBound, entries, 4242);
        Bytes expected = test::navigationPack(c.audioTicked, c.videoTicked, entries, 4242);
        // The flags that share the bytes of the bounds go out as they came.
        for (Bytes* bytes : {&pack, &expected}) {
            (*bytes)[23] ^= 0x03;  // fixed_flag, CSPS_flag
            (*bytes)[24] ^= 0xC0;  // system_audio_lock_flag, system_video_lock_flag
        }
        EXPECT_TRUE(filter(state, pack));
        EXPECT_EQ(pack, expected);
    }
}

TEST(FilterPack, BlocksThatAreNoWholePack) {
    ProgramState state;
    state.streams.resetForPass();
    state.streams.AudioCodes[0] = 0xC0;  // unticked
    state.streams.AudioCodes[1] = 0xC1;
    state.boxes.audio[1].checked = true;
    Bytes first = packOf(substream(0xC1));
    ASSERT_TRUE(filter(state, first));  // 0xC1 becomes 0xC0

    Bytes garbage = test::counting(2048, 7);
    Bytes shifted = packOf(substream(0xC1));
    shifted.insert(shifted.begin(), 0x00);
    shifted.resize(2048);
    struct Case {
        const char* what;
        Bytes block;
        bool written;
        Bytes expected;  // when written
    };
    const Bytes kept = packOf(substream(0xC1));
    const Bytes renumbered = packOf(substream(0xC0));
    const Case cases[] = {
        {"no pack start code", garbage, false, {}},
        {"a pack start code one byte late", shifted, false, {}},
        {"a pack cut after its identifier", Bytes(kept.begin(), kept.begin() + 1000), true,
         Bytes(renumbered.begin(), renumbered.begin() + 1000)},
        {"a pack of an unticked stream, cut",
         Bytes(renumbered.begin(), renumbered.begin() + 1000),
         false,
         {}},
        {"a pack cut before its identifier", Bytes(kept.begin(), kept.begin() + 20), true,
         Bytes(kept.begin(), kept.begin() + 20)},
        {"a pack cut in its start code", Bytes(kept.begin(), kept.begin() + 3), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = c.block;
        EXPECT_EQ(filter(state, block), c.written);
        if (c.written) {
            EXPECT_EQ(block, c.expected);
        }
    }
}

}  // namespace
}  // namespace tarnwick
