/*
 * Builds MPEG program-stream bytes for EVO files. Free functions encode time stamps, pack and
 * system headers, PES packets (with optional DTS, P-STD buffer field and stream_id_extension),
 * private-stream-1 substream headers and padding packets. pack() puts packets into one pack of
 * kPackSize bytes and fills the remainder with header stuffing or a padding packet. EvoMuxer
 * appends packs to one buffer, raising the SCR by 600 for each pack. Substream headers stored in
 * substreamHeaders_ replace the default substreamHeader bytes. Byte helpers and whole-file reading
 * and writing complete the file.
 */
#include "sample/evo_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "base/paths.h"

namespace tarnwick::sample {

namespace {

// Big-endian; bits of `value` above 16 are dropped.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes& operator+=(Bytes& a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Byte i is first + i modulo 256: n = 3 and first = 0xFE give FE FF 00.
Bytes counting(std::size_t n, std::uint8_t first) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(first + i);
    }
    return out;
}

Bytes filled(std::size_t n, std::uint8_t value) {
    return Bytes(n, value);
}

// A 33-bit stamp becomes five bytes with three marker bits, split as bits 32-30, 29-15 and 14-0,
// with `prefix` in the high nibble. pesPacket passes 2 for PTS alone, 3 for PTS followed by DTS,
// and 1 for the DTS. Bits above 32 are dropped.
Bytes timeStampField(std::uint8_t prefix, std::uint64_t v) {
    return {
        static_cast<std::uint8_t>((prefix << 4) | ((v >> 29) & 0x0E) | 0x01),  // ts[32..30], marker
        static_cast<std::uint8_t>(v >> 22),                                    // ts[29..22]
        static_cast<std::uint8_t>(((v >> 14) & 0xFE) | 0x01),                  // ts[21..15], marker
        static_cast<std::uint8_t>(v >> 7),                                     // ts[14..7]
        static_cast<std::uint8_t>(((v << 1) & 0xFE) | 0x01),                   // ts[6..0], marker
    };
}

// The SCR base is split 3/15/15 around marker bits, with a zero extension, a 22-bit mux rate and
// two markers. Only the low three bits of `stuffing` count, so 0 to 7 bytes of 0xFF follow.
Bytes packHeader(std::uint64_t scr, std::uint32_t muxRate, std::uint8_t stuffing) {
    const std::uint32_t ext = 0;
    Bytes out = {0x00, 0x00, 0x01, 0xBA};
    out.push_back(static_cast<std::uint8_t>(0x40 | ((scr >> 27) & 0x38) | 0x04 |
                                            ((scr >> 28) & 0x03)));  // '01', scr[32..28]
    out.push_back(static_cast<std::uint8_t>(scr >> 20));
    out.push_back(static_cast<std::uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)));
    out.push_back(static_cast<std::uint8_t>(scr >> 5));
    out.push_back(static_cast<std::uint8_t>(((scr << 3) & 0xF8) | 0x04 | ((ext >> 7) & 0x03)));
    out.push_back(static_cast<std::uint8_t>(((ext << 1) & 0xFE) | 0x01));
    out.push_back(static_cast<std::uint8_t>(muxRate >> 14));  // program_mux_rate (22 bits)
    out.push_back(static_cast<std::uint8_t>(muxRate >> 6));
    out.push_back(static_cast<std::uint8_t>(((muxRate << 2) & 0xFC) | 0x03));  // two markers
    out.push_back(
        static_cast<std::uint8_t>(0xF8 | (stuffing & 0x07)));  // reserved, stuffing length
    out.insert(out.end(), stuffing & 0x07, 0xFF);
    return out;
}

// The rate bound is fixed at 25200; audioBound keeps 6 bits and videoBound 5. Each stream id adds
// three bytes with buffer scale 1 and size bound 232, so three ids give a body of 6 + 9 = 15
// bytes.
Bytes systemHeader(int audioBound, int videoBound, const std::vector<std::uint8_t>& streamIds) {
    const std::uint32_t rateBound = 25200;
    Bytes body;
    body.push_back(
        static_cast<std::uint8_t>(0x80 | ((rateBound >> 15) & 0x7F)));  // marker, rate_bound
    body.push_back(static_cast<std::uint8_t>(rateBound >> 7));
    body.push_back(static_cast<std::uint8_t>(((rateBound << 1) & 0xFE) | 0x01));
    body.push_back(static_cast<std::uint8_t>((audioBound & 0x3F) << 2 | 0x01));  // fixed 0, CSPS 1
    body.push_back(static_cast<std::uint8_t>(0xC0 | 0x20 | (videoBound & 0x1F)));  // locks, marker
    body.push_back(0x7F);  // packet_rate_restriction_flag 0, reserved
    for (std::uint8_t id : streamIds) {
        body.push_back(id);
        body.push_back(0xE0);  // '11', P-STD_buffer_bound_scale 1, size bound
        body.push_back(0xE8);
    }
    Bytes out = {0x00, 0x00, 0x01, 0xBB};
    put16(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// Must match the bytes pesPacket writes: 9 fixed, then 5 for PTS or 10 with DTS, 1 flags byte if
// there is any extension, 2 for P-STD, 2 for the id extension, and the stuffing. DTS counts only
// when PTS is set, as in pesPacket. PTS, DTS and an id extension give 9 + 10 + 1 + 2 = 22.
std::size_t pesHeaderSize(const Pes& pes) {
    std::size_t size = 9;
    if (pes.pts) {
        size += pes.dts ? 10 : 5;
    }
    if (pes.pstd || pes.streamIdExtension) {
        size += 1;
    }
    if (pes.pstd) {
        size += 2;
    }
    if (pes.streamIdExtension) {
        size += 2;
    }
    return size + pes.stuffing;
}

Bytes pesPacket(const Pes& pes) {
    const bool extension = pes.pstd || pes.streamIdExtension.has_value();
    Bytes header;
    if (pes.pts) {
        header += timeStampField(pes.dts ? 0x3 : 0x2, *pes.pts);
        if (pes.dts) {
            header += timeStampField(0x1, *pes.dts);
        }
    }
    if (extension) {
        std::uint8_t flags = 0x0E;  // reserved bits
        if (pes.pstd) {
            flags |= 0x10;  // P-STD_buffer_flag
        }
        if (pes.streamIdExtension) {
            flags |= 0x01;  // PES_extension_flag_2
        }
        header.push_back(flags);
        if (pes.pstd) {
            header.push_back(0x60);  // '01', P-STD_buffer_scale 1, buffer size
            header.push_back(0xE8);
        }
        if (pes.streamIdExtension) {
            header.push_back(0x81);  // marker, PES_extension_field_length 1
            header.push_back(*pes.streamIdExtension & 0x7F);  // stream_id_extension_flag 0
        }
    }
    header.insert(header.end(), pes.stuffing, 0xFF);

    std::uint8_t flags2 = 0;
    if (pes.pts) {
        flags2 |= pes.dts ? 0xC0 : 0x80;
    }
    if (extension) {
        flags2 |= 0x01;
    }
    Bytes out = {0x00, 0x00, 0x01, pes.streamId};
    // The length field counts everything after itself: the two flag bytes, the header-length byte,
    // the header and the payload.
    const std::size_t length = 3 + header.size() + pes.payload.size();
    // lengthOverride writes its value instead of the computed length and skips the 65535 limit.
    if (!pes.lengthOverride && length > 0xFFFF) {
        throw std::length_error("PES packet longer than 65535 bytes");
    }
    put16(out, pes.lengthOverride ? *pes.lengthOverride : static_cast<std::uint32_t>(length));
    out.push_back(0x81);  // '10', original_or_copy
    out.push_back(flags2);
    out.push_back(static_cast<std::uint8_t>(header.size()));
    return out + header + pes.payload;
}

// Ids 0x20-0x3F and 0x60-0x7F get only their id byte. 0xA0-0xAF get seven bytes, 0xB0-0xBF five,
// and every other id four.
Bytes substreamHeader(std::uint8_t id) {
    if ((id & 0xE0) == 0x20 || (id & 0xE0) == 0x60) {
        return {id};
    }
    if (id >= 0xA0 && id <= 0xAF) {
        return {id, 0x01, 0x00, 0x04, 0x00, 0x00, 0x80};  // LPCM: frame count, pointer, format
    }
    if (id >= 0xB0 && id <= 0xBF) {
        return {id, 0x01, 0x00, 0x04, 0x00};
    }
    return {id, 0x01, 0x00, 0x01};  // frame count, first access unit pointer
}

Bytes privateStream1(std::uint8_t substreamId, const Bytes& data,
                     std::optional<std::uint64_t> pts) {
    Pes pes;
    pes.streamId = 0xBD;
    pes.pts = pts;
    pes.payload = substreamHeader(substreamId) + data;
    return pesPacket(pes);
}

// totalSize includes the six-byte header: 10 gives a length field of 4 and four 0xFF bytes, and
// below 6 throws.
Bytes paddingPacket(std::size_t totalSize) {
    if (totalSize < 6) {
        throw std::length_error("padding packet shorter than its header");
    }
    Bytes out = {0x00, 0x00, 0x01, 0xBE};
    put16(out, static_cast<std::uint32_t>(totalSize - 6));
    out.insert(out.end(), totalSize - 6, 0xFF);
    return out;
}

Bytes pack(const std::vector<Bytes>& packets, std::uint64_t scr) {
    std::size_t used = kPackHeaderSize;
    for (const Bytes& packet : packets) {
        used += packet.size();
    }
    if (used > kPackSize) {
        throw std::length_error("packets do not fit into one pack");
    }
    const std::size_t left = kPackSize - used;
    // Leftover space below 6 bytes goes into pack-header stuffing, which fits the three-bit field;
    // 6 or more becomes a padding packet. Leftover 4 gives four stuffing bytes; leftover 100 gives
    // a padding packet with 94 bytes of 0xFF.
    const auto stuffing = static_cast<std::uint8_t>(left < 6 ? left : 0);
    Bytes out = packHeader(scr, 25200, stuffing);
    for (const Bytes& packet : packets) {
        out += packet;
    }
    if (left >= 6) {
        out += paddingPacket(left);
    }
    return out;
}

std::uint64_t EvoMuxer::nextScr() {
    // The SCR rises by the same step for every pack, whatever the pack holds.
    scr_ += 600;  // 2048 bytes at about 30 Mbit/s, in 90 kHz units
    return scr_;
}

// Always uses the default substream header, not one stored in an EvoMuxer. pack throws if the data
// does not fit into one pack.
Bytes streamPack(const StreamSpec& stream, const Bytes& data, std::optional<std::uint64_t> pts,
                 std::uint64_t scr) {
    Pes pes;
    pes.streamId = stream.streamId;
    pes.pts = pts;
    pes.streamIdExtension = stream.streamIdExtension;
    if (stream.substreamId) {
        pes.payload = substreamHeader(*stream.substreamId);
    }
    pes.payload += data;
    return pack({pesPacket(pes)}, scr);
}

// The system header comes first, then a private stream 2 packet whose zero bytes fill the rest of
// the pack exactly, so pack adds no padding.
Bytes navigationPack(int audioBound, int videoBound, const std::vector<std::uint8_t>& streamIds,
                     std::uint64_t scr) {
    Bytes system = systemHeader(audioBound, videoBound, streamIds);
    const std::size_t left = kPackSize - kPackHeaderSize - system.size();
    Bytes navigation = {0x00, 0x00, 0x01, 0xBF};  // private stream 2: navigation data
    put16(navigation, static_cast<std::uint32_t>(left - 6));
    navigation.insert(navigation.end(), left - 6, 0x00);
    return pack({system, navigation}, scr);
}

void EvoMuxer::addNavigationPack(int audioBound, int videoBound,
                                 const std::vector<std::uint8_t>& streamIds) {
    bytes_ += navigationPack(audioBound, videoBound, streamIds, nextScr());
}

// Splits `data` over as many packs as it needs. Only the first PES carries PTS and DTS, so later
// packs have more room. DTS is written only together with a PTS. Every piece repeats the substream
// prefix. Because of the do-while, empty data still yields one pack.
void EvoMuxer::addUnit(const StreamSpec& stream, const Bytes& data,
                       std::optional<std::uint64_t> pts, std::optional<std::uint64_t> dts) {
    std::size_t done = 0;
    bool first = true;
    do {
        Pes pes;
        pes.streamId = stream.streamId;
        if (first) {
            pes.pts = pts;
            pes.dts = pts ? dts : std::nullopt;
        }
        pes.streamIdExtension = stream.streamIdExtension;
        Bytes prefix;
        if (stream.substreamId) {
            const auto own = substreamHeaders_.find(*stream.substreamId);
            prefix = own == substreamHeaders_.end() ? substreamHeader(*stream.substreamId)
                                                    : Bytes{*stream.substreamId} + own->second;
        }
        const std::size_t room = kPackSize - kPackHeaderSize - pesHeaderSize(pes) - prefix.size();
        std::size_t take = std::min(room, data.size() - done);
        // Leave either no room or room for a padding packet behind the packet.
        const std::size_t gap = room - take;
        // With room 2000 and 1997 bytes left, the gap is 3: take drops to 1994, the gap becomes 6,
        // and the last 3 bytes go into the next pack. A last piece of 6 bytes or fewer keeps its
        // small gap, and pack() fills that with stuffing.
        if (gap > 0 && gap < 6 && take > 6) {
            take -= 6 - gap;
        }
        pes.payload = prefix;
        pes.payload.insert(pes.payload.end(), data.begin() + static_cast<std::ptrdiff_t>(done),
                           data.begin() + static_cast<std::ptrdiff_t>(done + take));
        bytes_ += pack({pesPacket(pes)}, nextScr());
        done += take;
        first = false;
    } while (done < data.size());
}

// Puts all of `data` into one PES in one pack, without DTS; pack throws when it does not fit.
void EvoMuxer::addPacket(const StreamSpec& stream, const Bytes& data,
                         std::optional<std::uint64_t> pts) {
    Pes pes;
    pes.streamId = stream.streamId;
    pes.pts = pts;
    pes.streamIdExtension = stream.streamIdExtension;
    if (stream.substreamId) {
        const auto own = substreamHeaders_.find(*stream.substreamId);
        pes.payload = own == substreamHeaders_.end() ? substreamHeader(*stream.substreamId)
                                                     : Bytes{*stream.substreamId} + own->second;
    }
    pes.payload += data;
    bytes_ += pack({pesPacket(pes)}, nextScr());
}

void EvoMuxer::addPaddingPack() {
    // The padding packet fills the whole pack after its header.
    bytes_ += pack({paddingPacket(kPackSize - kPackHeaderSize)}, nextScr());
}

// Each unit is a run of four-byte picture start codes, 500 to a unit, and every unit has PTS 1000.
// For example, 1200 pictures give units of 500, 500 and 200.
Bytes mpeg2PictureRun(int pictures) {
    constexpr int kPerPacket = 500;  // 2000 bytes: one packet each
    EvoMuxer muxer;
    for (int left = pictures; left > 0; left -= kPerPacket) {
        Bytes run;
        for (int n = 0; n < std::min(left, kPerPacket); ++n) {
            run.insert(run.end(), {0x00, 0x00, 0x01, 0x00});
        }
        muxer.addUnit({0xE0, {}, {}}, run, 1000);
    }
    return muxer.bytes();
}

// Truncates any existing file. A failed open leaves the stream bad, so the later check throws for
// that as well as for a failed write.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes readFile(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    // In blocks: rendered pictures run to hundreds of megabytes, which a
    // byte-wise copy takes long over in a sanitizer build.
    Bytes bytes;
    constexpr std::size_t kBlock = 1 << 20;
    // Each pass grows the buffer by one block, then shrinks it to what was read. A short read sets
    // eof and fail, which ends the loop.
    while (in) {
        const std::size_t size = bytes.size();
        bytes.resize(size + kBlock);
        in.read(reinterpret_cast<char*>(bytes.data() + size), kBlock);
        bytes.resize(size + static_cast<std::size_t>(in.gcount()));
    }
    // bad() separates a real read error from the normal end of file that stopped the loop.
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

}  // namespace tarnwick::sample
