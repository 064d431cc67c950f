/*
 * Tests the pack parser by building program-stream bytes, either by hand or with the sample
 * builder, and running them through runParser. Each check then compares what came out: the payload
 * chunks in order, the bytes gathered per kind and slot, the stream code table and the printed
 * lines. Most tests run once in the default setup. Some pass block end positions as the second
 * argument of runParser, choose between PassMode::Check and PassMode::Demux, or turn off cbDetails
 * to show how these change what is delivered and printed.
 */
#include "ps/pack_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample/evo_builder.h"
#include "tests/support/parser_run.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using sample::Pes;
using test::runParser;
using Lines = std::vector<std::string>;

// Copies `length` bytes starting at `offset`; the caller must keep offset + length within `bytes`.
// Here it pulls the 2016 payload bytes out of the handmade packet so the builder can be given the
// same payload.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Builds one PES packet with the given stream id and optional PTS and DTS. Despite its name, the
// tests also use it for MPEG audio ids such as 0xC0 and 0xC5.
Bytes videoPacket(std::uint8_t streamId, const Bytes& payload,
                  std::optional<std::uint64_t> pts = std::nullopt,
                  std::optional<std::uint64_t> dts = std::nullopt) {
    Pes pes;
    pes.streamId = streamId;
    pes.pts = pts;
    pes.dts = dts;
    pes.payload = payload;
    return pesPacket(pes);
}

// Builds a packet with stream id 0xFD whose stream_id_extension picks the stream, with an optional
// PTS and no DTS.
Bytes vc1Packet(std::uint8_t extension, const Bytes& payload,
                std::optional<std::uint64_t> pts = std::nullopt) {
    Pes pes;
    pes.streamId = 0xFD;
    pes.pts = pts;
    pes.streamIdExtension = extension;
    pes.payload = payload;
    return pesPacket(pes);
}

TEST(PackParser, WorkedPrivateStream1PackGivesOneDolbyDigitalPlusChunk) {
    // Private stream 1 start code, then the PES length 0x07EC = 2028, the flags 0x81 0x80 (PTS
    // only), a header data length of 5, and five PTS bytes that encode PTS 0. After them come
    // substream id 0xC0, three substream header bytes and a payload that begins 0B 77.
    Bytes packet = {0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x21,
                    0x00, 0x01, 0x00, 0x01, 0xC0, 0x01, 0x00, 0x01, 0x0B, 0x77};
    // Pads the packet to 2034 bytes: 6 bytes of start code and length plus the 2028 that the
    // length field declares. That leaves 2034 - 18 = 2016 payload bytes.
    packet += sample::counting(2034 - packet.size(), 0x10);
    const Bytes input = sample::packHeader() + packet;
    // 14 pack header bytes + 2034 packet bytes = 2048, one whole pack.
    ASSERT_EQ(input.size(), 2048u);
    // The builder writes exactly this pack for the same stream and payload.
    EXPECT_EQ(sample::pack({sample::privateStream1(0xC0, slice(packet, 18, 2016), 0)}), input);

    const auto run = runParser(input);
    ASSERT_EQ(run.chunks.size(), 1u);
    const PayloadChunk& chunk = run.chunks[0];
    EXPECT_EQ(chunk.kind, PayloadKind::Audio);
    EXPECT_EQ(chunk.audioCoding, AudioCoding::DolbyDigitalPlus);
    EXPECT_EQ(chunk.audioSlot, 0);
    // 32 = 14 pack header bytes + 9 fixed PES header bytes + 5 PTS bytes + 4 substream bytes (the
    // id and three more).
    EXPECT_EQ(chunk.offset, 14 + 18);
    EXPECT_EQ(chunk.length, 2016);
    EXPECT_EQ(input[static_cast<std::size_t>(chunk.offset)], 0x0B);
    EXPECT_EQ(input[static_cast<std::size_t>(chunk.offset) + 1], 0x77);
    EXPECT_EQ(chunk.audioFirstPts, 0u);
    EXPECT_EQ(run.table.codes.at(StreamKind::Audio, 0), 0xC0);
    EXPECT_EQ(run.lines, Lines{"DD+ audio stream 0 found!"});
}

TEST(PackParser, PrivateStream1SubstreamHeadersAreStrippedByKind) {
    struct Case {
        std::uint8_t id;
        std::size_t stripped;
        PayloadKind kind;
        int slot;
        const char* line;
    };
    const Case cases[] = {
        {0x81, 4, PayloadKind::Audio, 1, "DD audio stream 1 found!"},
        {0x8A, 4, PayloadKind::Audio, 2, "DTS HD audio stream 2 found!"},
        {0xC3, 4, PayloadKind::Audio, 3, "DD+ audio stream 3 found!"},
        {0xCF, 4, PayloadKind::Audio, 15, "DD+ audio stream 15 found!"},
        {0xA1, 7, PayloadKind::Audio, 1, "LPCM audio stream 1 found!"},
        {0xB1, 5, PayloadKind::Audio, 1, "MLP audio stream 1 found!"},
        {0x21, 1, PayloadKind::Subpicture, 1, "Subpicture stream 1 found!"},
        {0x3F, 1, PayloadKind::Subpicture, 31, "Subpicture stream 31 found!"},
        {0x61, 1, PayloadKind::Subpicture, 1, "Extended subpicture stream 1 found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.id));
        EXPECT_EQ(sample::substreamHeader(c.id).size(), c.stripped);
        const Bytes data = sample::counting(300, 0x40);
        Pes pes;
        pes.streamId = 0xBD;
        // Every stripped header byte carries the id's value. If the parser skips too few or too
        // many bytes, the payload comparison below fails.
        pes.payload = sample::filled(c.stripped, c.id) + data;  // id then filler
        pes.payload[0] = c.id;
        // With details off, the only line expected is the "found" line.
        Options noDetails;
        noDetails.cbDetails = false;
        const auto run = runParser(pesPacket(pes), {}, PassMode::Check, noDetails);
        ASSERT_EQ(run.chunks.size(), 1u);
        EXPECT_EQ(run.chunks[0].kind, c.kind);
        EXPECT_EQ(test::slotOf(run.chunks[0]), c.slot);
        EXPECT_EQ(run.payloads.at({c.kind, c.slot}), data) << "data begins after the header";
        EXPECT_EQ(run.lines, Lines{c.line});
    }
}

TEST(PackParser, TimeStampsPtsOnlyAndPtsWithDts) {
    const Bytes input = videoPacket(0xE0, sample::counting(20), 1000, 900) +
                        videoPacket(0xE0, sample::counting(20), 2000);
    const auto run = runParser(input);
    ASSERT_EQ(run.chunks.size(), 2u);
    EXPECT_EQ(run.chunks[0].currentPts, 1000u);
    EXPECT_EQ(run.chunks[0].videoPts, 1000u);
    EXPECT_EQ(run.chunks[0].videoDts, 900u);
    // A PTS-only header sets CurrentPts alone.
    EXPECT_EQ(run.chunks[1].currentPts, 2000u);
    // The PTS-only header of the second packet leaves videoPts and videoDts at the values from the
    // first packet.
    EXPECT_EQ(run.chunks[1].videoPts, 1000u);
    EXPECT_EQ(run.chunks[1].videoDts, 900u);
}

// A 33-bit PTS is held in 32 bits. For example, 0x1C0012345 loses bit 32 and is held as
// 0xC0012345, and 0x100000000 becomes 0.
TEST(PackParser, TimeStampKeepsItsLow32Bits) {
    struct Case {
        std::uint64_t pts;
        std::uint32_t held;
    };
    const Case cases[] = {
        {0x1C0012345, 0xC0012345},  // bits 32, 31, 30 set: bit 32 dropped
        {0x1FFFFFFFF, 0xFFFFFFFF}, {0x100000000, 0x00000000},
        {0x0DEADBEEF, 0xDEADBEEF}, {0x12345, 0x12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pts);
        const auto run = runParser(videoPacket(0xE0, {1, 2, 3}, c.pts, c.pts));
        ASSERT_EQ(run.chunks.size(), 1u);
        EXPECT_EQ(run.chunks[0].currentPts, c.held);
        EXPECT_EQ(run.chunks[0].videoDts, c.held);
    }
}

// Trace: 0xE1 registers video slot 1 and 0x55 registers slot 0. Then 0xE2 lands in slot 0 and 0x56
// in slot 1, both already taken, so they print nothing and change no table entry.
TEST(PackParser, VideoStreamsAndTheirRegistration) {
    const Bytes input = videoPacket(0xE1, {0xA1}, 500) + vc1Packet(0x55, {0xC1}, 700) +
                        videoPacket(0xE2, {0xB1}, 600) + vc1Packet(0x56, {0xD1}, 800);
    const auto run = runParser(input);
    EXPECT_EQ(run.lines, (Lines{"MPEG-2 video stream 1 found!", "VC-1 video stream 0 found!"}))
        << "H.264 0xE2 and VC-1 0x56 find their slots taken";
    EXPECT_EQ(run.table.codes.at(StreamKind::Video, 0), 0x55);
    EXPECT_EQ(run.table.codes.at(StreamKind::Video, 1), 0xE1);
    ASSERT_EQ(run.chunks.size(), 4u);
    EXPECT_EQ(run.chunks[0].videoCoding, VideoCoding::Mpeg2);
    EXPECT_EQ(run.chunks[1].videoCoding, VideoCoding::Vc1);
    EXPECT_EQ(run.chunks[2].videoCoding, VideoCoding::H264);
    EXPECT_EQ(run.chunks[1].videoSlot, 0);
    EXPECT_EQ(run.chunks[2].videoSlot, 0);
    EXPECT_EQ(run.chunks[3].videoSlot, 1);
    // MPEG-2 registers at its start code, before its own PTS is read; VC-1
    // registers after its PTS, so it copies its own.
    EXPECT_EQ(run.chunks[0].videoPts, 0u);
    EXPECT_EQ(run.chunks[1].videoPts, 700u);
    EXPECT_EQ(run.chunks[3].videoPts, 700u) << "slot 1 was not new for VC-1";
}

// The MPEG audio packet leaves 555 in the current PTS register. An MPEG-2 packet without a PTS
// copies it on registration, while H.264 keeps videoPts at 0.
TEST(PackParser, OnlyMpeg2AndVc1RegistrationCopyTheCurrentPts) {
    // An MPEG audio packet leaves its PTS in the register.
    const Bytes audio = videoPacket(0xC0, {1}, 555);
    const auto mpeg2 = runParser(audio + videoPacket(0xE0, {2}));
    ASSERT_EQ(mpeg2.chunks.size(), 2u);
    EXPECT_EQ(mpeg2.chunks[1].videoPts, 555u);
    const auto h264 = runParser(audio + videoPacket(0xE3, {2}));
    ASSERT_EQ(h264.chunks.size(), 2u);
    EXPECT_EQ(h264.chunks[1].videoPts, 0u);
    EXPECT_EQ(h264.lines, Lines{"H.264 video stream 1 found!"});
}

// Extension 0x57 yields no chunk for its 50 bytes, so the only chunk is the 2-byte payload of
// 0x55.
TEST(PackParser, ExtendedStreamIdOtherThanVc1IsIgnored) {
    const auto run = runParser(vc1Packet(0x57, sample::counting(50)) + vc1Packet(0x55, {9, 9}));
    ASSERT_EQ(run.chunks.size(), 1u);
    EXPECT_EQ(run.chunks[0].length, 2);
    EXPECT_EQ(run.lines, Lines{"VC-1 video stream 0 found!"});
}

// A 0xFD packet without an extension is still delivered as video, but with slot -1. Every video
// table entry stays at its unset value of -1 and no line is printed.
TEST(PackParser, VideoPayloadWithoutSlotTouchesNoTableEntry) {
    Pes noExtension;
    noExtension.streamId = 0xFD;
    noExtension.payload = sample::counting(10);
    const auto run = runParser(pesPacket(noExtension));
    ASSERT_EQ(run.chunks.size(), 1u);
    EXPECT_EQ(run.chunks[0].kind, PayloadKind::Video);
    EXPECT_EQ(run.chunks[0].videoSlot, -1);
    for (StreamCode code : run.table.codes.of(StreamKind::Video))
        EXPECT_EQ(code, -1);
    EXPECT_TRUE(run.lines.empty());
}

// How an id that matches no row is treated depends on the last known id seen. After MLP or LPCM it
// joins that coding with its low nibble as the slot. Before any known id it is audio with its own
// value as the slot. After DD or DD+ it is dropped.
TEST(PackParser, UnknownSubstreamIdsAndTheirThreeExceptions) {
    struct Case {
        const char* what;
        Bytes input;
        std::vector<std::pair<PayloadKind, int>> delivered;
        Lines lines;
        std::size_t lastPayloadSize;
    };
    const Bytes data = sample::counting(40, 0x50);
    const Case cases[] = {
        {"0x90 after DD is ignored",
         sample::privateStream1(0x81, data) + sample::privateStream1(0x90, data),
         {{PayloadKind::Audio, 1}},
         {"DD audio stream 1 found!"},
         40},
        {"0x90 first is ignored", sample::privateStream1(0x90, data), {}, {}, 0},
        {"0xB9 after MLP is MLP slot 9",
         sample::privateStream1(0xB1, data) + sample::privateStream1(0xB9, data),
         {{PayloadKind::Audio, 1}, {PayloadKind::Audio, 9}},
         {"MLP audio stream 1 found!"},
         40},
        {"0xA8 after LPCM is LPCM slot 8",
         sample::privateStream1(0xA2, data) + sample::privateStream1(0xA8, data),
         {{PayloadKind::Audio, 2}, {PayloadKind::Audio, 8}},
         {"LPCM audio stream 2 found!"},
         40},
        {"0x05 before any known id is audio slot 5",
         sample::privateStream1(0x05, data),
         {{PayloadKind::Audio, 5}},
         {},
         40},
        {"0x05 after DD+ is ignored",
         sample::privateStream1(0xC0, data) + sample::privateStream1(0x05, data),
         {{PayloadKind::Audio, 0}},
         {"DD+ audio stream 0 found!"},
         40},
        {"0xB9 after DD is ignored",
         sample::privateStream1(0x82, data) + sample::privateStream1(0xB9, data),
         {{PayloadKind::Audio, 2}},
         {"DD audio stream 2 found!"},
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runParser(c.input);
        std::vector<std::pair<PayloadKind, int>> delivered;
        for (const auto& chunk : run.chunks) {
            delivered.emplace_back(chunk.kind, test::slotOf(chunk));
        }
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(run.lines, c.lines);
        // Each (kind, slot) entry must hold exactly `data`, so no substream header bytes leak into
        // it and no two packets are merged.
        for (const auto& [key, bytes] : run.payloads) {
            EXPECT_EQ(bytes, data) << "each delivered payload is the data after its header";
        }
    }
}

// DTS-HD 0x89 maps to slot 1, which DD 0x81 already holds. No new line is printed, the table keeps
// 0x81, and both payloads are appended to the same slot.
TEST(PackParser, DolbyDigitalAndDtsHdShareASlot) {
    const Bytes dd = sample::counting(30, 0x00);
    const Bytes dts = sample::counting(30, 0x80);
    const auto run =
        runParser(sample::privateStream1(0x81, dd, 100) + sample::privateStream1(0x89, dts, 200));
    EXPECT_EQ(run.lines, Lines{"DD audio stream 1 found!"});
    EXPECT_EQ(run.table.codes.at(StreamKind::Audio, 1), 0x81);
    EXPECT_EQ(run.payloads.at({PayloadKind::Audio, 1}), dd + dts);
    ASSERT_EQ(run.chunks.size(), 2u);
    EXPECT_EQ(run.chunks[1].audioCoding, AudioCoding::DtsHd);
    EXPECT_EQ(run.chunks[0].audioFirstPts, 100u);
    EXPECT_EQ(run.chunks[1].audioFirstPts, 100u) << "copied only when the slot was new";
    EXPECT_EQ(run.chunks[1].currentPts, 0u) << "cleared by the audio identification";
}

TEST(PackParser, HeaderEndingOnItsExtensionFlagsByteScansThePayload) {
    // A VC-1 packet whose PES extension flags byte sets neither the P-STD flag
    // nor PES_extension_flag_2 and is the last header byte: the packet's
    // payload is scanned like bytes between packets, so the MPEG-2 packet
    // inside it is found.
    const Bytes inner = videoPacket(0xE0, sample::counting(12, 0x20));
    // Start code and stream id 0xFD with a zero length that is filled in below. The flags 0x81
    // 0x81 mean PTS only plus PES_extension_flag, and the header data length 6 covers 5 PTS bytes
    // and 1 extension flags byte.
    Bytes outer = {0x00, 0x00, 0x01, 0xFD, 0x00, 0x00, 0x81, 0x81, 0x06};
    outer += sample::timeStampField(0x2, 4500);
    outer.push_back(0x0E);  // extension flags: reserved bits only
    outer += inner;
    // The PES length counts every byte after the 6-byte start code and length field, and here it
    // includes the inner packet.
    const std::size_t length = outer.size() - 6;
    outer[4] = static_cast<std::uint8_t>(length >> 8);
    outer[5] = static_cast<std::uint8_t>(length);

    const auto run = runParser(outer);
    ASSERT_EQ(run.chunks.size(), 1u);
    EXPECT_EQ(run.chunks[0].videoSlot, 0);
    EXPECT_EQ(run.chunks[0].videoCoding, VideoCoding::Mpeg2);
    EXPECT_EQ(run.payloads.at({PayloadKind::Video, 0}), sample::counting(12, 0x20));
    EXPECT_EQ(run.lines, Lines{"MPEG-2 video stream 0 found!"});
}

// The P-STD field comes before the stream id extension. Extension 0x56 must still be read after
// the field and 2 stuffing bytes to pick video slot 1.
TEST(PackParser, PstdFieldBeforeTheStreamIdExtension) {
    Pes pes;
    pes.streamId = 0xFD;
    pes.pts = 3000;
    pes.pstd = true;
    pes.streamIdExtension = 0x56;
    pes.stuffing = 2;
    pes.payload = sample::counting(25);
    const auto run = runParser(pesPacket(pes));
    ASSERT_EQ(run.chunks.size(), 1u);
    EXPECT_EQ(run.chunks[0].videoSlot, 1);
    EXPECT_EQ(run.payloads.at({PayloadKind::Video, 1}), sample::counting(25));
}

// With no PTS and only the P-STD field, the header ends after it and the 25 payload bytes are
// delivered whole.
TEST(PackParser, PstdFieldAloneEndsTheHeader) {
    Pes pes;
    pes.streamId = 0xE0;
    pes.pstd = true;
    pes.payload = sample::counting(25);
    const auto run = runParser(pesPacket(pes));
    EXPECT_EQ(run.payloads.at({PayloadKind::Video, 0}), sample::counting(25));
}

// The private stream 2 (0xBF) and padding (0xBE) packets each carry a complete fake 0xE1 packet.
// They are skipped by their length, so 0xE1 is never reported. The same fake packet inside the
// real video payload is delivered as plain data.
TEST(PackParser, SkippedPacketsHideTheirBytesAndStartCodesInPayloadsAreData) {
    const Bytes fakePacket = videoPacket(0xE1, {1, 2, 3});
    Bytes privateStream2 = {0x00, 0x00, 0x01,
                            0xBF, 0x00, static_cast<std::uint8_t>(fakePacket.size())};
    privateStream2 += fakePacket;
    Bytes padding = {0x00, 0x00, 0x01, 0xBE, 0x00, static_cast<std::uint8_t>(fakePacket.size())};
    padding += fakePacket;
    const Bytes videoPayload = fakePacket + sample::counting(7);
    const auto run = runParser(privateStream2 + padding + videoPacket(0xE0, videoPayload, 90000));
    EXPECT_EQ(run.lines, Lines{"MPEG-2 video stream 0 found!"});
    EXPECT_EQ(run.payloads.at({PayloadKind::Video, 0}), videoPayload);
    EXPECT_EQ(run.chunks.size(), 1u);
}

// MPEG audio takes the slot of the last private stream 1 audio id: none yet for 0xC0, giving -1,
// then slot 3 after 0x83 for 0xC5.
TEST(PackParser, MpegAudioGoesToTheLastPrivateStream1AudioSlot) {
    const auto run = runParser(videoPacket(0xC0, {1, 2}) + sample::privateStream1(0x83, {3}) +
                               videoPacket(0xC5, {4, 5}));
    ASSERT_EQ(run.chunks.size(), 3u);
    EXPECT_EQ(run.chunks[0].kind, PayloadKind::MpegAudio);
    EXPECT_EQ(run.chunks[0].audioSlot, -1);
    EXPECT_EQ(run.chunks[2].kind, PayloadKind::MpegAudio);
    EXPECT_EQ(run.chunks[2].audioSlot, 3);
}

// Each chunk names its own packet's stream, or none; with private stream 1
// it also carries the stripped header bytes after the substream id.
TEST(PackParser, ChunksNameTheirPacketsStreamAndKeepTheSubstreamHeader) {
    sample::Pes unnamedVc1;  // 0xFD without a stream id extension
    unnamedVc1.streamId = 0xFD;
    unnamedVc1.payload = {7, 7};
    const Bytes input = videoPacket(0xE1, {1}) + sample::pesPacket(unnamedVc1) +
                        sample::privateStream1(0xA2, {2}) + sample::privateStream1(0xB1, {3}) +
                        sample::privateStream1(0xB9, {4}) + sample::privateStream1(0x85, {5}) +
                        videoPacket(0xC4, {6}) + sample::privateStream1(0x63, {8});
    const auto run = runParser(input);
    ASSERT_EQ(run.chunks.size(), 8u);
    // kNoStream is the code for the 0xFD packet that has no extension.
    const StreamCode expected[] = {0xE1, kNoStream, 0xA2, 0xB1, 0xB9, 0x85, 0xC4, 0x63};
    for (std::size_t i = 0; i < run.chunks.size(); ++i) {
        EXPECT_EQ(run.chunks[i].packetStream, expected[i]) << "chunk " << i;
    }
    // The builder's LPCM header after the id: 01 00 04 00 00 80.
    EXPECT_EQ(run.chunks[2].substreamHeaderLength, 6);
    EXPECT_EQ(run.chunks[2].substreamHeader, (std::array<std::uint8_t, 6>{1, 0, 4, 0, 0, 0x80}));
    // Substream header lengths exclude the id itself: DD 0x85 strips 4 bytes in all, leaving 3,
    // and MLP strips 5, leaving 4.
    EXPECT_EQ(run.chunks[3].substreamHeaderLength, 4) << "MLP: three bytes and one more";
    EXPECT_EQ(run.chunks[5].substreamHeaderLength, 3);
    EXPECT_EQ(run.chunks[7].substreamHeaderLength, 0) << "a subpicture has only its id";
}

// In Check mode the subpicture PTS is consumed and printed as eight hex digits, so the register
// reads 0. In Demux mode it stays in the register and nothing is printed.
TEST(PackParser, SubpictureTimeStampIsConsumedInCheckModeOnly) {
    const Bytes input = sample::privateStream1(0x22, sample::counting(10), 0x123);
    const auto check = runParser(input, {}, PassMode::Check);
    ASSERT_EQ(check.chunks.size(), 1u);
    EXPECT_EQ(check.chunks[0].currentPts, 0u);
    EXPECT_EQ(check.lines, (Lines{"Subpicture stream 2 found!", "   First PTS = 00000123"}));

    const auto demux = runParser(input, {}, PassMode::Demux);
    ASSERT_EQ(demux.chunks.size(), 1u);
    EXPECT_EQ(demux.chunks[0].currentPts, 0x123u);
    EXPECT_TRUE(demux.chunks[0].packetHasPts);
    EXPECT_EQ(demux.chunks[0].packetPts, 0x123u);
    EXPECT_TRUE(demux.lines.empty());
    EXPECT_EQ(demux.table.codes.at(StreamKind::Subpicture, 2), 0x22)
        << "registration happens in both modes";
}

TEST(PackParser, ChunksTellTheirPacketsOwnPtsAndFirstChunk) {
    const Bytes first = sample::privateStream1(0x20, sample::counting(600), 0x4000);
    const Bytes second = sample::privateStream1(0x20, sample::counting(600));
    const Bytes input = first + second;
    // The block end at 300 falls inside the first packet's 600-byte payload and splits it into two
    // chunks, both marked with that packet's PTS.
    const auto run = runParser(input, {300}, PassMode::Demux);
    ASSERT_EQ(run.chunks.size(), 3u);
    EXPECT_TRUE(run.chunks[0].startsPacket);
    EXPECT_TRUE(run.chunks[0].packetHasPts);
    EXPECT_FALSE(run.chunks[1].startsPacket) << "the same packet after the block end";
    EXPECT_TRUE(run.chunks[1].packetHasPts);
    EXPECT_TRUE(run.chunks[2].startsPacket);
    EXPECT_FALSE(run.chunks[2].packetHasPts);
    // The second packet has no PTS, but Demux mode never consumed the first one, so the register
    // still holds 0x4000.
    EXPECT_EQ(run.chunks[2].currentPts, 0x4000u) << "the register keeps an unconsumed PTS";
}

TEST(PackParser, FileStartingInsideAPackIsReadFromTheFirstStartCode) {
    // The muxer builds packs of one MPEG-2 video unit and one audio unit with substream id 0x80.
    sample::EvoMuxer muxer;
    muxer.addUnit({0xE0, {}, {}}, sample::counting(3000), 9000);
    muxer.addUnit({0xBD, 0x80, {}}, sample::counting(1000, 7), 9000);
    const Bytes whole = muxer.bytes();
    const auto full = runParser(whole);
    // Drop the first pack header and a few bytes of the first packet: that
    // packet is lost, the rest is read the same way.
    const Bytes cut(whole.begin() + 20, whole.end());
    const auto partial = runParser(cut);
    EXPECT_EQ(partial.payloads.at({PayloadKind::Audio, 0}),
              full.payloads.at({PayloadKind::Audio, 0}));
    const Bytes& video = full.payloads.at({PayloadKind::Video, 0});
    const Bytes& partialVideo = partial.payloads.at({PayloadKind::Video, 0});
    ASSERT_LT(partialVideo.size(), video.size());
    // The shorter video must be a suffix of the full one, so the two are compared from their ends.
    EXPECT_TRUE(std::equal(partialVideo.rbegin(), partialVideo.rend(), video.rbegin()));
}

}  // namespace
}  // namespace tarnwick
