#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "subtitles/subpicture_assembler.h"

namespace tarnwick::subtitles {

// Reads a demultiplexed subpicture file: packet payloads, each that came
// with a PTS behind a 10-byte record ("SP", the PTS as 32-bit
// little-endian, four zero bytes). Hands the packets on to an assembler.
// The file does not say where a packet without a PTS starts, so within a
// unit a record is taken as such only when a plausible unit header follows
// it (a unit cut short by lost packets); elsewhere the unit's size decides.
class DemuxedSubpictureReader {
  public:
    static constexpr std::size_t kRecordSize = 10;

    explicit DemuxedSubpictureReader(SubpictureAssembler& assembler);

    // The file's bytes, in pieces of any size.
    void addBytes(std::span<const std::uint8_t> bytes);
    // The file ends.
    void finish();

  private:
    void process(bool atEnd);
    // Where in [from, to) the next record starts that passes `accept`, or
    // `to`; *wait is set when a record may start at the returned position
    // but the bytes to tell are still to come.
    template <typename Accept>
    std::size_t findRecord(std::size_t from, std::size_t to, std::size_t bytesNeeded, bool atEnd,
                           bool* wait, Accept accept) const;

    SubpictureAssembler& assembler_;
    std::vector<std::uint8_t> pending_;
    std::size_t head_ = 0;
};

}  // namespace tarnwick::subtitles
