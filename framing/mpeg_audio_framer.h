#pragma once

#include <cstdint>
#include <optional>

#include "framing/mpeg_audio_frame.h"
#include "framing/scanned_framer.h"

namespace tarnwick::framing {

// MPEG audio (A_MPEG/L1, A_MPEG/L2, A_MPEG/L3) in Matroska blocks of one
// frame each. Rate and channels are the first frame's.
class MpegAudioFramer : public ScannedFramer {
  public:
    MpegAudioFramer(FrameSink frames, WarningSink warnings);

    std::optional<matroska::TrackSettings> track() const override;

  private:
    UnitProbe probe(std::span<const std::uint8_t> bytes, bool resyncing) override;
    void takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) override;
    void flush() override {}

    std::optional<MpegAudioFrame> first_;  // it decides the track
};

}  // namespace tarnwick::framing
