// The parser over blocks cut anywhere and over damaged input: the same
// streams and payloads whatever the block edges, never a read or write out of
// bounds (the sanitizer build checks), and back in step after damage.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ps/pack_parser.h"
#include "sample/evo_builder.h"
#include "tests/support/parser_run.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using sample::Pes;
using test::runParser;

// Packets of every kind back to back, without pack padding, so that headers,
// time stamps and substream headers are dense enough for every cut to hit one.
Bytes denseMix() {
    // The mix opens with a pack header and a system header, then gives each packet its own payload
    // length and its own second argument to counting, so a payload that is misplaced or cut short
    // shows up as a byte mismatch against the whole run.
    Bytes out = sample::packHeader() + sample::systemHeader(3, 1);
    // add appends a packet built from the current fields of pes; pes is reused and reset with {}
    // before each new packet, so no field of one packet carries into the next.
    auto add = [&](const Pes& pes) { out += pesPacket(pes); };
    Pes pes;
    // This first packet sets both time stamps, the stream id extension and the P-STD flag at once,
    // so its header is as long as this mix makes one.
    pes.streamId = 0xFD;
    pes.pts = 0x1C0000123;
    pes.dts = 0x100;
    pes.streamIdExtension = 0x55;
    pes.pstd = true;
    pes.payload = sample::counting(37, 1);
    add(pes);
    out += sample::privateStream1(0xC1, sample::counting(23, 2), 0x2000);
    out += sample::privateStream1(0x89, sample::counting(19, 3), 0x2100);
    out += sample::privateStream1(0xA4, sample::counting(31, 4), 0x2200);
    out += sample::privateStream1(0xB5, sample::counting(17, 5), 0x2300);
    out += sample::privateStream1(0x23, sample::counting(29, 6), 0x2400);
    // A second packet for substream 0x23, this time without the third argument, so the parser
    // meets a substream it has already registered.
    out += sample::privateStream1(0x23, sample::counting(13, 7));
    out += sample::privateStream1(0x65, sample::counting(11, 8), 0x2500);
    // A padding packet between data packets, which the parser must step over whole without losing
    // the next start code.
    out += sample::paddingPacket(20);
    pes = {};
    pes.streamId = 0xE2;
    pes.pts = 0x3000;
    pes.stuffing = 3;
    pes.payload = sample::counting(41, 9);
    add(pes);
    pes = {};
    pes.streamId = 0xC2;
    pes.pts = 0x3100;
    pes.payload = sample::counting(15, 10);
    add(pes);
    out += sample::privateStream1(0xBD, sample::counting(9, 11));  // MLP exception: slot 13
    out += sample::privateStream1(0x90, sample::counting(9, 12));  // ignored
    out += sample::privateStream1(0xC1, sample::counting(21, 13));
    return out;
}

// Compares only what must not depend on where blocks are cut: the message lines, the payload bytes
// per stream and the registered codes; chunks are not compared here.
void expectSameResult(const test::ParserRun& a, const test::ParserRun& b) {
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.payloads, b.payloads);
    EXPECT_EQ(a.table.codes, b.table.codes);
}

// Each chunk must be a non-empty range that starts at or after 0 and ends at or before size; an
// ASSERT that fails returns from this helper, so the chunks after it go unchecked.
void expectChunksInBounds(const test::ParserRun& run, std::size_t size) {
    for (const auto& chunk : run.chunks) {
        ASSERT_GE(chunk.offset, 0);
        ASSERT_GE(chunk.length, 1);
        ASSERT_LE(static_cast<std::size_t>(chunk.offset + chunk.length), size);
    }
}

TEST(ParserBlockEdges, EveryCutPointGivesTheSameStreamsAndPayloads) {
    const Bytes input = denseMix();
    const auto whole = runParser(input);
    // Eight payload keys in the whole run show that the mix reached all its stream kinds before
    // the cuts are compared against it.
    ASSERT_EQ(whole.payloads.size(), 8u) << "the mix should reach every kind";
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto run = runParser(input, {cut});
        expectSameResult(whole, run);
        // Stops at the first failing cut; SCOPED_TRACE has already named that cut, and the cuts
        // after it would mostly repeat the same failure.
        if (HasFailure()) {
            break;
        }
    }
}

// The muxed file has one navigation pack and six rounds of four units, so packs, not single
// packets, are what the cuts fall inside.
TEST(ParserBlockEdges, ManyRandomCutsOfAPackedFile) {
    sample::EvoMuxer muxer;
    muxer.addNavigationPack(2, 1);
    for (int n = 0; n < 6; ++n) {
        // The time values step by 3754 per round for this unit and the fourth, and by 2880 for the
        // other two; for n = 2 this unit gets 8508 and 8408.
        muxer.addUnit({0xFD, {}, 0x55}, sample::counting(5000, static_cast<std::uint8_t>(n)),
                      1000 + n * 3754, 900 + n * 3754);
        muxer.addUnit({0xBD, 0xC0, {}}, sample::counting(1536, 3), 1000 + n * 2880);
        muxer.addUnit({0xBD, 0xA1, {}}, sample::counting(1000, 4), 1000 + n * 2880);
        muxer.addUnit({0xBD, 0x20, {}}, sample::counting(3000, 5), 1000 + n * 3754);
    }
    const Bytes input = muxer.bytes();
    const auto whole = runParser(input);
    // A fixed seed makes all 300 rounds the same on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        // Between 1 and 40 cuts per round; a cut at 0 and repeated cuts are not removed, so they
        // are part of what is tested.
        std::vector<std::size_t> cuts(1 + random() % 40);
        for (auto& cut : cuts) {
            cut = random() % input.size();
        }
        // Sorting puts the cut offsets in rising order before they are handed to runParser.
        std::sort(cuts.begin(), cuts.end());
        const auto run = runParser(input, cuts);
        expectSameResult(whole, run);
        expectChunksInBounds(run, input.size());
        if (HasFailure()) {
            break;
        }
    }
    // One byte per block: every header byte and every payload byte on its own.
    std::vector<std::size_t> everyByte(input.size());
    // The cuts are 1, 2, … size, so every block holds exactly one byte and the last cut sits at
    // the end of the input.
    for (std::size_t i = 0; i < everyByte.size(); ++i) {
        everyByte[i] = i + 1;
    }
    expectSameResult(whole, runParser(input, everyByte));
}

// Runs of padding and of bytes between packets are taken in one step; the
// result must be that of the byte-by-byte walk, chunk for chunk and register
// for register, on good, damaged and random input cut anywhere.
TEST(ParserBlockEdges, TakingRunsAtOnceEqualsTheByteByByteWalk) {
    std::mt19937 random(4242);
    // The list starts with the dense mix and the muxed file; each of the 150 rounds then adds one
    // damaged copy and one noise buffer, 302 inputs in all.
    std::vector<Bytes> inputs = {denseMix()};
    sample::EvoMuxer muxer;
    muxer.addNavigationPack(2, 1);
    muxer.addUnit({0xE0, {}, {}}, sample::counting(9000, 1), 1000);
    muxer.addUnit({0xBD, 0x81, {}}, sample::counting(700, 2), 1000);
    inputs.push_back(muxer.bytes());
    for (int n = 0; n < 150; ++n) {
        // n % 2 picks the dense mix or the muxed file in turn; entries 0 and 1 are never changed,
        // because later inputs are only appended.
        Bytes input = inputs[static_cast<std::size_t>(n % 2)];
        // n % 7 bytes are changed, 0 to 6, so every seventh copy is left undamaged.
        for (int flips = n % 7; flips > 0; --flips) {
            input[random() % input.size()] =
                static_cast<std::uint8_t>(random() % 3 == 0 ? 1 : random());
        }
        inputs.push_back(input);
        Bytes noise(1 + random() % 3000);
        for (auto& b : noise) {
            const unsigned r = random() % 6;
            // Noise is 0x00 with a chance of two in six, 0x01 and 0xBD one in six each, and random
            // otherwise, so start codes and private stream ids turn up often.
            b = r < 2 ? 0x00 : r == 2 ? 0x01 : r == 3 ? 0xBD : static_cast<std::uint8_t>(random());
        }
        inputs.push_back(noise);
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Bytes& input = inputs[k];
        // Zero to five cuts; with none, the whole input is one block.
        std::vector<std::size_t> cuts(random() % 6);
        for (auto& cut : cuts) {
            cut = random() % input.size();
        }
        std::sort(cuts.begin(), cuts.end());
        // Every third input runs in Demux mode and the rest in Check mode, so both modes get the
        // run-taking path.
        const auto mode = k % 3 == 0 ? PassMode::Demux : PassMode::Check;
        // The two runs differ only in the last argument; the comparison below also covers chunks
        // and the final parser state, which expectSameResult does not check.
        const auto quick = runParser(input, cuts, mode, {}, true);
        const auto literal = runParser(input, cuts, mode, {}, false);
        ASSERT_EQ(quick.chunks, literal.chunks) << "input " << k;
        ASSERT_EQ(quick.lines, literal.lines) << "input " << k;
        ASSERT_TRUE(quick.finalState == literal.finalState) << "input " << k;
    }
}

TEST(ParserDamage, ATruncatedFileDeliversAPrefixOfEveryPayload) {
    const Bytes input = denseMix();
    const auto whole = runParser(input);
    // Every prefix length from 0, the empty input, up to the full file.
    for (std::size_t size = 0; size <= input.size(); ++size) {
        const Bytes cut(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(size));
        const auto run = runParser(cut);
        expectChunksInBounds(run, cut.size());
        // at requires every key in the truncated run to exist in the whole run as well; the bytes
        // must then be a leading part of the whole run's payload.
        for (const auto& [key, bytes] : run.payloads) {
            const Bytes& full = whole.payloads.at(key);
            ASSERT_LE(bytes.size(), full.size());
            ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), full.begin())) << size;
        }
    }
}

TEST(ParserDamage, RandomBytesAndMutatedFilesNeverLeaveTheBlock) {
    std::mt19937 random(777);
    for (int round = 0; round < 200; ++round) {
        // Noise lengths run from 1 to 6000; noise.size() / 3 is 0 for the shortest buffers, so
        // some blocks start empty.
        Bytes noise(1 + random() % 6000);
        for (auto& b : noise) {
            // Many zero and one bytes, so that start codes turn up often.
            const unsigned r = random() % 8;
            b = r < 3 ? 0x00 : r == 3 ? 0x01 : static_cast<std::uint8_t>(random());
        }
        const auto run = runParser(noise, {noise.size() / 3}, PassMode::Demux);
        expectChunksInBounds(run, noise.size());
    }
    const Bytes valid = denseMix();
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = valid;
        // One to eight random bytes of the dense mix are overwritten, with one random cut.
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f) {
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        }
        const auto run = runParser(damaged, {random() % damaged.size()});
        expectChunksInBounds(run, damaged.size());
    }
}

TEST(ParserDamage, DamagedPesLengthsFallBackIntoStep) {
    // The undamaged audio packet that follows each damaged one; whether its code and payload
    // survive shows whether the parser got back in step.
    const Bytes good = sample::privateStream1(0x80, sample::counting(50, 0x30), 777);
    struct Case {
        const char* what;
        std::uint16_t length;
    };
    const Case cases[] = {
        {"length 0", 0},
        {"length 3: only the fixed header", 3},
        {"length 5: shorter than its own header", 5},
        {"length 9: header and part of the substream header", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pes damaged;
        damaged.streamId = 0xE0;
        damaged.pts = 1234;
        // The packet's length field is written with the case's value in place of the length its
        // header and payload need.
        damaged.lengthOverride = c.length;
        damaged.payload = sample::counting(30, 0x40);
        const Bytes input = pesPacket(damaged) + good;
        // Cuts at 0, 7, 14 and 20 put a block edge before, inside or after the damaged header.
        for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{14}, std::size_t{20}}) {
            const auto run = runParser(input, {cut});
            expectChunksInBounds(run, input.size());
            EXPECT_EQ(run.table.codes.at(StreamKind::Audio, 0), 0x80);
            EXPECT_EQ(run.payloads.at({PayloadKind::Audio, 0}), sample::counting(50, 0x30));
        }
    }
    // A damaged length in a private stream 1 packet, which still has a
    // substream header to read when its length runs out.
    Pes damaged;
    damaged.streamId = 0xBD;
    // The length 4 ends inside the packet, while its payload still holds a substream header and
    // ten bytes after that.
    damaged.lengthOverride = 4;
    damaged.payload = sample::substreamHeader(0xC2) + sample::counting(10);
    const Bytes input = pesPacket(damaged) + good;
    const auto run = runParser(input);
    expectChunksInBounds(run, input.size());
    EXPECT_EQ(run.payloads.at({PayloadKind::Audio, 0}), sample::counting(50, 0x30));
}

TEST(ParserDamage, PacketWithoutPayloadDeliversNothing) {
    Pes empty;
    empty.streamId = 0xE0;
    empty.pts = 100;
    // The video packet carries a time stamp but no payload; it is still reported as found, yet
    // only the audio packet yields a chunk.
    const Bytes input = pesPacket(empty) + sample::privateStream1(0x80, {1, 2, 3});
    const auto run = runParser(input);
    ASSERT_EQ(run.chunks.size(), 1u);
    EXPECT_EQ(run.chunks[0].kind, PayloadKind::Audio);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"MPEG-2 video stream 0 found!",
                                                   "DD audio stream 0 found!"}));
}

}  // namespace
}  // namespace tarnwick
