#include "commands/filter_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "commands/program_state.h"
#include "sample/evo_builder.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::StreamSpec;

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
    return sample::streamPack(stream, sample::counting(700, 0x10), 90000, 6000);
}

bool filter(ProgramState& state, Bytes& pack) {
    return FilterPack(state, std::span<std::uint8_t>(pack));
}

// The pack as the rebuilt file carries it when its one stream packet is
// dropped: the packet turned into padding of the same length, every byte
// after its length field 0xFF.
Bytes asPadding(Bytes pack) {
    const std::size_t length = std::size_t{pack[18]} << 8 | pack[19];
    pack[17] = 0xBE;
    std::fill(pack.begin() + 20, pack.begin() + 20 + static_cast<std::ptrdiff_t>(length), 0xFF);
    return pack;
}

// Where a stream sits in the table that Read EVO fills.
struct Slotted {
    const char* what;
    StreamSpec stream;
    char kind;  // 'v', 'a' or 's'
    int slot;
    StreamSpec asFirstOfItsKind;  // the identifier it gets as number 0 of its kind
};

const Slotted kEveryClass[] = {
    {"VC-1", vc1(0x56), 'v', 1, vc1(0x55)},
    {"MPEG-2", video(0xE1), 'v', 1, video(0xE0)},
    {"H.264", video(0xE3), 'v', 1, video(0xE2)},
    {"Dolby Digital", substream(0x83), 'a', 3, substream(0x80)},
    {"DTS-HD", substream(0x8A), 'a', 2, substream(0x88)},
    {"LPCM", substream(0xA1), 'a', 1, substream(0xA0)},
    {"MLP", substream(0xB2), 'a', 2, substream(0xB0)},
    {"Dolby Digital Plus", substream(0xC5), 'a', 5, substream(0xC0)},
    {"Dolby Digital Plus beyond 0xC8", substream(0xC9), 'a', 9, substream(0xC0)},
    {"subpicture", substream(0x23), 's', 3, substream(0x20)},
    {"subpicture beyond 0x2F", substream(0x3F), 's', 31, substream(0x20)},
    {"extended subpicture", substream(0x65), 's', 5, substream(0x60)},
};

void putInTable(ProgramState& state, const Slotted& s, bool ticked) {
    const StreamCode code =
        s.stream.substreamId
            ? *s.stream.substreamId
            : (s.stream.streamIdExtension ? *s.stream.streamIdExtension : s.stream.streamId);
    if (s.kind == 'v') {
        state.streams.codes.at(StreamKind::Video, s.slot) = code;
        state.boxes.at(StreamKind::Video, s.slot).checked = ticked;
    } else if (s.kind == 'a') {
        state.streams.codes.at(StreamKind::Audio, s.slot) = code;
        state.boxes.at(StreamKind::Audio, s.slot).checked = ticked;
    } else {
        state.streams.codes.at(StreamKind::Subpicture, s.slot) = code;
        if (s.slot < kOutputSlots.subpicture) {
            state.boxes.at(StreamKind::Subpicture, s.slot).checked = ticked;
        }
    }
}

TEST(FilterPack, EveryClassIsLeftOutUntickedAndNumberedFromItsBaseTicked) {
    for (const Slotted& s : kEveryClass) {
        SCOPED_TRACE(s.what);
        {
            ProgramState state;
            state.streams.resetForPass();
            putInTable(state, s, false);
            Bytes pack = packOf(s.stream);
            const bool slotHasBox = s.kind != 's' || s.slot < kOutputSlots.subpicture;
            if (slotHasBox) {
                EXPECT_FALSE(filter(state, pack)) << "its only stream packet is dropped";
                EXPECT_EQ(pack, asPadding(packOf(s.stream)));
            } else {
                // Slots without a box are never looked up: the stream is kept.
                EXPECT_TRUE(filter(state, pack));
                EXPECT_EQ(pack, packOf(s.asFirstOfItsKind));
            }
        }
        {
            ProgramState state;
            state.streams.resetForPass();
            putInTable(state, s, true);
            Bytes pack = packOf(s.stream);
            EXPECT_TRUE(filter(state, pack));
            EXPECT_EQ(pack, packOf(s.asFirstOfItsKind));
        }
    }
}

TEST(FilterPack, PacketsOfNoStreamClassPassUnchanged) {
    ProgramState state;
    state.streams.resetForPass();
    for (const StreamSpec& stream : {vc1(0x57), vc1(0x71), substream(0x90), substream(0x0F)}) {
        Bytes pack = packOf(stream);
        const Bytes before = pack;
        EXPECT_TRUE(filter(state, pack));
        EXPECT_EQ(pack, before);
    }
    EXPECT_EQ(state.renumbering.nextNumber(StreamKind::Video), 0);
    EXPECT_EQ(state.renumbering.nextNumber(StreamKind::Audio), 0);
}

// Every packet of a pack is looked at, not only the first: a dropped one
// becomes padding in place, a kept one gets its new identifier.
TEST(FilterPack, EachPacketOfAPackIsDecidedOnItsOwn) {
    const Bytes ddPlus = sample::counting(600, 1);
    const Bytes dts = sample::counting(500, 2);
    const Bytes sub = sample::counting(300, 3);
    const auto packWith = [&](std::uint8_t ddPlusId, std::uint8_t dtsId, std::uint8_t subId) {
        return sample::pack(
            {sample::privateStream1(ddPlusId, ddPlus, 9000),
             sample::privateStream1(dtsId, dts, 9100), sample::privateStream1(subId, sub, 9200)},
            4000);
    };
    ProgramState state;
    state.streams.resetForPass();
    state.streams.codes.at(StreamKind::Audio, 1) = 0xC1;  // unticked
    state.streams.codes.at(StreamKind::Audio, 2) = 0x8A;
    state.streams.codes.at(StreamKind::Subpicture, 4) = 0x24;
    state.boxes.at(StreamKind::Audio, 2).checked = true;
    state.boxes.at(StreamKind::Subpicture, 4).checked = true;

    Bytes pack = packWith(0xC1, 0x8A, 0x24);
    EXPECT_TRUE(filter(state, pack));
    // The expected pack, built independently: the DD+ packet as padding of
    // its own size, DTS-HD as audio number 0, the subpicture as number 0.
    Bytes expected = packWith(0xC1, 0x88, 0x20);
    const std::size_t ddPlusPacket = sample::privateStream1(0xC1, ddPlus, 9000).size();
    expected[17] = 0xBE;
    std::fill(expected.begin() + 20,
              expected.begin() + 14 + static_cast<std::ptrdiff_t>(ddPlusPacket), 0xFF);
    EXPECT_EQ(pack, expected);
    EXPECT_EQ(pack.size(), sample::kPackSize);

    // All three dropped: the pack is left out.
    state.boxes.at(StreamKind::Audio, 2).checked = false;
    state.boxes.at(StreamKind::Subpicture, 4).checked = false;
    Bytes second = packWith(0xC1, 0x8A, 0x24);
    EXPECT_FALSE(filter(state, second));
}

TEST(FilterPack, NumbersBeyondAClassNeverRepeatNorLeaveIt) {
    // As at program start: no stream is in the table, so every stream is
    // kept and numbered by its first pack: the class's base plus the number
    // of its kind while that fits the class, else its own identifier while
    // free, else the lowest free one of the class.
    struct Step {
        StreamSpec source;
        StreamSpec rebuilt;
    };
    const Step steps[] = {
        {vc1(0x55), vc1(0x55)},              // video 0
        {vc1(0x56), vc1(0x56)},              // video 1
        {video(0xE0), video(0xE0)},          // video 2 has no room among 0xE0-0xE1: its own
        {video(0xE2), video(0xE2)},          // video 3: no room among 0xE2-0xE3, its own
        {video(0xE3), video(0xE3)},          // video 4: the same
        {substream(0x8F), substream(0x88)},  // audio 0
        {substream(0xC0), substream(0xC1)},  // audio 1 to 7
        {substream(0xC1), substream(0xC2)},  //
        {substream(0xC2), substream(0xC3)},  //
        {substream(0xC3), substream(0xC4)},  //
        {substream(0xC4), substream(0xC5)},  //
        {substream(0xC5), substream(0xC6)},  //
        {substream(0xC6), substream(0xC7)},  //
        {substream(0x88), substream(0x89)},  // audio 8: no room; 0x88 is taken, 0x89 is free
        {substream(0xC7), substream(0xC9)},  // audio 9: 0xC0 + 9
        {substream(0xA5), substream(0xA5)},  // audio 10: no room among 0xA0-0xA7, its own
        {mpegAudio(0xD3), mpegAudio(0xD3)},  // audio 11: no room among 0xD0-0xD7, its own
        {substream(0x8F), substream(0x88)},  // later packs keep the first decision
        {video(0xE0), video(0xE0)},          //
        {substream(0xC7), substream(0xC9)},  //
        {substream(0x23), substream(0x20)},  // subpicture 0
        {substream(0x61), substream(0x61)},  // subpicture 1: the extended base plus 1
        {substream(0x3F), substream(0x22)},  // subpicture 2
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
            state.boxes.at(StreamKind::Video, k).checked = true;
        }
        for (int k = 0; k < c.audioTicked; ++k) {
            // A ticked box counts whether it is enabled or not.
            state.boxes.at(StreamKind::Audio, 15 - k).checked = true;
            state.boxes.at(StreamKind::Audio, 15 - k).enabled = k % 2 == 0;
        }
        for (auto& box : state.boxes.of(StreamKind::Subpicture)) {
            box.checked = true;  // subpictures have no bound
        }
        const std::vector<std::uint8_t> entries = {0xE0, 0xBD, 0xBF};
        Bytes pack = sample::navigationPack(c.sourceAudioBound, c.sourceVideoBound, entries, 4242);
        Bytes expected = sample::navigationPack(c.audioTicked, c.videoTicked, entries, 4242);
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
    state.streams.codes.at(StreamKind::Audio, 0) = 0xC0;  // unticked
    state.streams.codes.at(StreamKind::Audio, 1) = 0xC1;
    state.boxes.at(StreamKind::Audio, 1).checked = true;
    Bytes first = packOf(substream(0xC1));
    ASSERT_TRUE(filter(state, first));  // 0xC1 becomes 0xC0

    Bytes garbage = sample::counting(2048, 7);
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
