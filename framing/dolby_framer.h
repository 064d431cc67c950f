#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framing/dolby_frame.h"
#include "framing/scanned_framer.h"

namespace tarnwick::framing {

// Dolby Digital (A_AC3) and Dolby Digital Plus (A_EAC3) in Matroska blocks
// of one independent frame each, with the dependent substream frames that
// follow it (the extra channels of a 7.1 stream). A stream of AC-3 frames
// each followed by a dependent E-AC-3 frame, as a Dolby Digital Plus track
// with a Dolby Digital core carries it, is one E-AC-3 track of blocks of
// both. The track's channels are those of the first block, the locations of
// its frames taken together.
class DolbyFramer : public ScannedFramer {
  public:
    DolbyFramer(FrameSink frames, WarningSink warnings);

    std::optional<matroska::TrackSettings> track() const override { return track_; }

  private:
    UnitProbe probe(std::span<const std::uint8_t> bytes, bool resyncing) override;
    void takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) override;
    void flush() override;

    std::vector<std::uint8_t> block_;
    std::optional<DolbyFrame> head_;  // the block's independent frame
    std::optional<std::int64_t> blockTime_;
    std::uint16_t locations_ = 0;
    bool enhanced_ = false;
    std::optional<matroska::TrackSettings> track_;
};

}  // namespace tarnwick::framing
