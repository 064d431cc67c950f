#pragma once

// Builds program stream bytes for the sample discs and the tests: packs,
// system headers, PES packets with their time stamps and extensions, private
// stream 1 substream headers and padding, as the layout they stand for.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::sample {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kPackSize = 2048;
inline constexpr std::size_t kPackHeaderSize = 14;

Bytes operator+(Bytes a, const Bytes& b);
Bytes& operator+=(Bytes& a, const Bytes& b);

// n bytes counting up from `first` (wrapping), a payload that is easy to follow.
Bytes counting(std::size_t n, std::uint8_t first = 0);
Bytes filled(std::size_t n, std::uint8_t value);

// The 5-byte PTS or DTS field with its 4-bit prefix and marker bits.
Bytes timeStampField(std::uint8_t prefix, std::uint64_t value33);

// 14-byte MPEG-2 pack header (pack_stuffing_length as given, stuffing bytes 0xFF).
Bytes packHeader(std::uint64_t scr = 0, std::uint32_t muxRate = 25200, std::uint8_t stuffing = 0);

// System header with the two bounds and one entry per listed stream id.
Bytes systemHeader(int audioBound, int videoBound, const std::vector<std::uint8_t>& streamIds = {});

struct Pes {
    std::uint8_t streamId = 0xE0;
    std::optional<std::uint64_t> pts;
    std::optional<std::uint64_t> dts;               // written only together with pts
    bool pstd = false;                              // P-STD buffer field in the PES extension
    std::optional<std::uint8_t> streamIdExtension;  // PES_extension_flag_2 field (VC-1: 0x55)
    std::uint8_t stuffing = 0;                      // 0xFF bytes at the end of the header
    std::optional<std::uint16_t> lengthOverride;    // a damaged PES_packet_length
    Bytes payload;
};

// One PES packet: start code, stream_id, length, the two flags bytes,
// PES_header_data_length, the optional fields and the payload.
Bytes pesPacket(const Pes& pes);
// Bytes of a PES header before the payload, for sizing packets.
std::size_t pesHeaderSize(const Pes& pes);

// The private stream 1 substream header that the engine strips for this id:
// 1 byte for subpictures, 4 for Dolby Digital, DTS-HD and DD+, 7 for LPCM,
// 5 for MLP (the id followed by filler bytes).
Bytes substreamHeader(std::uint8_t substreamId);

// A stream_id 0xBD packet: substream header, then data.
Bytes privateStream1(std::uint8_t substreamId, const Bytes& data,
                     std::optional<std::uint64_t> pts = std::nullopt);

// A padding packet (stream_id 0xBE) of exactly `totalSize` bytes (at least 6).
Bytes paddingPacket(std::size_t totalSize);

// A whole 2048-byte pack: pack header, the packets, then a padding packet (or
// pack stuffing when fewer than 6 bytes are left). Throws when they don't fit.
Bytes pack(const std::vector<Bytes>& packets, std::uint64_t scr = 0);

// Which stream a unit belongs to and how it is carried.
struct StreamSpec {
    std::uint8_t streamId = 0xE0;
    std::optional<std::uint8_t> substreamId;        // private stream 1
    std::optional<std::uint8_t> streamIdExtension;  // stream_id 0xFD (VC-1)
};

// A pack that holds one packet of the stream, for data that fits one pack.
Bytes streamPack(const StreamSpec& stream, const Bytes& data,
                 std::optional<std::uint64_t> pts = std::nullopt, std::uint64_t scr = 0);

// A navigation pack: system header followed by a private stream 2 packet
// filling the pack, as at the start of each navigation unit.
Bytes navigationPack(int audioBound, int videoBound,
                     const std::vector<std::uint8_t>& streamIds = {}, std::uint64_t scr = 0);

// Builds a program stream of 2048-byte packs.
class EvoMuxer {
  public:
    // A navigation pack: system header followed by a private stream 2 packet
    // filling the pack, as at the start of each navigation unit.
    void addNavigationPack(int audioBound, int videoBound,
                           const std::vector<std::uint8_t>& streamIds = {});

    // One access unit (a picture, an audio frame run, a subpicture unit): cut
    // over as many packs as it needs, the PTS (and DTS) in the first packet only.
    void addUnit(const StreamSpec& stream, const Bytes& data,
                 std::optional<std::uint64_t> pts = std::nullopt,
                 std::optional<std::uint64_t> dts = std::nullopt);

    // Packets of the private stream 1 substream `substreamId` carry these
    // bytes after the id instead of those of substreamHeader(), such as the
    // format of an LPCM stream.
    void setSubstreamHeader(std::uint8_t substreamId, Bytes afterId) {
        substreamHeaders_[substreamId] = std::move(afterId);
    }

    // One packet of the stream in a pack of its own (padded), its payload
    // `data` after the substream header, for packets cut by hand.
    void addPacket(const StreamSpec& stream, const Bytes& data,
                   std::optional<std::uint64_t> pts = std::nullopt);
    // A pack that holds nothing but padding.
    void addPaddingPack();

    // Appends raw bytes (a hand-made pack, garbage, ...).
    void addRaw(const Bytes& bytes) { bytes_ += bytes; }

    const Bytes& bytes() const { return bytes_; }
    // Hands over what was built so far and starts empty, for writing large
    // files piece by piece.
    Bytes takeBytes() { return std::exchange(bytes_, Bytes()); }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::uint64_t nextScr();

    Bytes bytes_;
    std::uint64_t scr_ = 0;
    std::map<std::uint8_t, Bytes> substreamHeaders_;
};

// MPEG-2 video (stream 0xE0) holding `pictures` picture start codes and
// nothing else, packed so that no start code is cut between two packets.
Bytes mpeg2PictureRun(int pictures);

// Writes bytes to a file; throws std::runtime_error on failure.
void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

}  // namespace tarnwick::sample
