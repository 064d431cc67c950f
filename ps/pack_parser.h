#pragma once

#include <array>
#include <cstdint>

#include "ps/payload_chunk.h"
#include "ps/stream_code.h"

namespace tarnwick {

class Host;
struct StreamTable;
struct RegistrationReport;
class PackParser;

// The two modes of a pass over a source file.
enum class PassMode : std::uint8_t { Check = 0, Demux = 1 };

// Receives every Video, Audio, MpegAudio and Subpicture payload chunk.
class ChunkHandler {
  public:
    virtual ~ChunkHandler() = default;
    virtual void onChunk(PackParser& parser, const PayloadChunk& chunk) = 0;
};

// The parser's registers. Counters count down to 0.
struct PackParserState {
    std::uint32_t Window = 0;  // the last four bytes scanned, newest in bits 7-0
    tarnwick::PayloadKind PayloadKind = tarnwick::PayloadKind::None;
    std::int32_t PacketLeft = 0;  // bytes of the packet after its length field
    std::uint8_t LengthBytesLeft = 0;
    std::int32_t SkipLeft = 0;
    std::uint8_t FixedHeaderLeft = 0;
    std::uint8_t PesFlags = 0;
    std::uint8_t HeaderDataLeft = 0;  // a byte: a damaged header may wrap it
    std::uint8_t PtsBytesLeft = 0;
    std::uint8_t PtsDtsBytesLeft = 0;
    std::uint8_t ExtFlagsLeft = 0;
    std::uint8_t ExtFlags = 0;
    std::uint8_t PstdBytesLeft = 0;
    std::uint8_t Ext2BytesLeft = 0;
    std::uint8_t SubstreamHeaderLeft = 0;
    std::uint8_t LpcmHeaderLeft = 0;
    std::uint8_t MlpHeaderLeft = 0;
    bool InPayload = false;
    std::uint32_t TimeAccumulator = 0;
    std::uint32_t CurrentPts = 0;
    std::uint32_t VideoPts = 0;
    std::uint32_t VideoDts = 0;
    std::uint32_t AudioFirstPts = 0;
    tarnwick::VideoCoding VideoCoding = tarnwick::VideoCoding::Mpeg2;
    tarnwick::AudioCoding AudioCoding = tarnwick::AudioCoding::DolbyDigital;
    std::uint8_t SubstreamId = 0;  // the last recognised audio substream id
    std::int32_t VideoSlot = -1;
    std::int32_t AudioSlot = -1;
    std::int32_t SubpictureSlot = -1;
    // Not needed to find the streams; lets a consumer tell a packet's own PTS
    // from one left over, and the first chunk of a packet from the rest.
    bool packetHasPts = false;
    std::uint32_t packetPts = 0;
    bool packetPayloadStarted = false;
    // The byte that names the current packet's stream (kNoStream: none yet),
    // and the substream header bytes after the id that were stripped.
    StreamCode packetStream = kNoStream;
    std::array<std::uint8_t, 6> substreamHeader{};
    std::uint8_t substreamHeaderLength = 0;

    bool operator==(const PackParserState&) const = default;
};

// Byte-wise program stream parser. It finds packets by their start codes
// wherever they fall outside a payload, reads the PES header fields that
// matter, strips private stream 1 substream headers, registers the streams in
// the table and hands each payload over as chunks. All state lives for a
// whole pass, so headers and payloads may straddle the blocks fed to it.
class PackParser {
  public:
    // `details` is read at each registration ("Detailed info" may change
    // while a pass runs).
    PackParser(StreamTable& table, PassMode mode, Host& host, const bool& details);

    // Walks one read block from index 0; calls the handler once per payload
    // chunk (at most one per packet per block).
    void feed(const std::uint8_t* block, std::int32_t count, ChunkHandler& handler);

    const PackParserState& state() const { return s_; }
    // A consumer took the PTS in CurrentPts (a written subpicture record header).
    void clearCurrentPts() { s_.CurrentPts = 0; }

    // With false, every byte outside a payload goes through the header stages
    // one by one; tests compare that walk with the quick one.
    void setPassOverQuickly(bool quickly) { passOverQuickly_ = quickly; }

  private:
    std::int32_t passOver(const std::uint8_t* block, std::int32_t i, std::int32_t count);
    void shiftIn(const std::uint8_t* bytes, std::int32_t count);
    bool takeHeaderByte(std::uint8_t b);
    bool startCodeRecognised();
    void startPacket(std::uint8_t streamId);
    void afterFixedHeader();
    void assembleTimeStamp(std::uint8_t b, int k);
    void afterTimeStamps();
    void headerEnd();
    void finishStreamIdExtension(std::uint8_t b);
    void subpictureTest(std::uint8_t b);
    void identifyAudio();
    void keepSubstreamHeaderByte(std::uint8_t b);
    RegistrationReport registrationReport() const;
    void deliver(std::int32_t offset, std::int32_t length, ChunkHandler& handler);

    StreamTable& table_;
    PassMode mode_;
    Host& host_;
    const bool& details_;
    PackParserState s_;
    bool passOverQuickly_ = true;
    bool betweenPackets_ = false;
};

}  // namespace tarnwick
