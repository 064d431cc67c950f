#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framing/dts_frame.h"
#include "framing/scanned_framer.h"

namespace tarnwick::framing {

// DTS and DTS-HD (A_DTS) in Matroska blocks of one core frame each, with the
// extension substream frames (DTS-HD) that follow it. Rate, channels and
// samples per frame are the core's.
class DtsFramer : public ScannedFramer {
  public:
    DtsFramer(FrameSink frames, WarningSink warnings);

    std::optional<matroska::TrackSettings> track() const override { return track_; }

  private:
    UnitProbe probe(std::span<const std::uint8_t> bytes, bool resyncing) override;
    void takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) override;
    void flush() override;

    std::vector<std::uint8_t> block_;
    std::optional<DtsCoreFrame> core_;  // the block's core frame
    std::optional<std::int64_t> blockTime_;
    std::optional<matroska::TrackSettings> track_;
};

}  // namespace tarnwick::framing
