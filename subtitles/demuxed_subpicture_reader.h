#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "subtitles/subpicture_assembler.h"

namespace tarnwick::subtitles {

// Reads a demultiplexed subpicture file: packet payloads, each that came
// with a PTS behind a 10-byte record ("SP", the PTS as 32-bit
// little-endian, four zero bytes). Hands the packets on to an assembler.
// The file does not say where a packet without a PTS starts, so within a
// unit a record is taken as such only where a packet can start: one that
// repeats the unit's PTS, one that a unit header follows (a unit cut short
// by lost packets), or one that a unit header follows after the unit's
// remaining bytes (a packet that ends the unit and starts the next);
// elsewhere the unit's size decides.
class DemuxedSubpictureReader {
  public:
    static constexpr std::size_t kRecordSize = 10;

    explicit DemuxedSubpictureReader(SubpictureAssembler& assembler);

    // The file's bytes, in pieces of any size.
    void addBytes(std::span<const std::uint8_t> bytes);
    // The file ends.
    void finish();

  private:
    enum class Verdict { No, Yes, Wait };

    void process(bool atEnd);
    void startRecordedPacket();
    // Whether the record-like bytes at `at`, inside a unit that ends at
    // `unitEnd`, start a packet (Wait: the bytes to tell are still to come).
    Verdict packetStartsInUnit(std::size_t at, std::size_t unitEnd, bool atEnd) const;
    Verdict unitHeaderAt(std::size_t at, bool atEnd) const;
    // Where from `from` on the next record starts, or the end; *wait is set
    // when a record may start at the returned position but the bytes to
    // tell are still to come.
    std::size_t findRecord(std::size_t from, bool atEnd, bool* wait) const;

    SubpictureAssembler& assembler_;
    std::vector<std::uint8_t> pending_;
    std::size_t head_ = 0;
    // The PTS of the last record handed on: that of the unit being gathered.
    std::optional<std::uint32_t> lastPts_;
};

}  // namespace tarnwick::subtitles
