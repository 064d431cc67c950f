#pragma once

#include <cstdint>
#include <optional>

#include "framing/scanned_framer.h"
#include "framing/truehd_unit.h"

namespace tarnwick::framing {

// Dolby TrueHD (A_TRUEHD) and MLP (A_MLP) in Matroska blocks of one access
// unit each; the units with a major sync are the key frames. An access unit
// has no sync word of its own: the stream is taken up at a major sync, and
// the units after it follow by their lengths while their parity holds.
class TrueHdFramer : public ScannedFramer {
  public:
    TrueHdFramer(FrameSink frames, WarningSink warnings);

    std::optional<matroska::TrackSettings> track() const override { return track_; }

  private:
    UnitProbe probe(std::span<const std::uint8_t> bytes, bool resyncing) override;
    void takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) override;
    void flush() override {}

    // The substreams of the last major sync probed, for the parity of the
    // units that follow it.
    int probedSubstreams_ = 0;
    std::optional<MajorSync> major_;  // the last one handed over
    std::optional<matroska::TrackSettings> track_;
};

}  // namespace tarnwick::framing
