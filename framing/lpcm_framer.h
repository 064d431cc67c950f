#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framing/damage_tally.h"
#include "framing/framer.h"
#include "framing/stream_clock.h"
#include "mux/lpcm_format.h"
#include "mux/lpcm_samples.h"

namespace tarnwick::framing {

// LPCM as A_PCM/INT/LIT (matroska/pcm_track.h): the samples converted as
// the WAV writer converts them, sample groups running on across packets,
// in frames of kPcmFrameNs. The format is the first packet's; packets of
// another format are skipped. Times count samples from the first stamp; a
// later stamp that differs from the count by more than a frame (samples
// missing, or too many) starts the count anew there, after a shorter frame.
class LpcmFramer : public Framer {
  public:
    LpcmFramer(FrameSink frames, WarningSink warnings);

    void startPacket(std::optional<std::uint32_t> pts,
                     std::span<const std::uint8_t> substreamHeader) override;
    void addPayload(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    std::optional<matroska::TrackSettings> track() const override { return track_; }

  private:
    void skipPacket(const std::string& kind);
    void endSkip();
    void restartAt(std::int64_t timeNs);
    void dropPartialGroup();
    void convert(std::span<const std::uint8_t> bytes);
    void appendConverted(const std::uint8_t* data, std::size_t count);
    void sendFrame();

    FrameSink frames_;
    WarningSink warnings_;
    StreamClock clock_;
    DamageTally damage_;
    std::optional<LpcmFormat> format_;
    LpcmLayout layout_;
    std::size_t frameBytes_ = 0;
    std::size_t periodBytes_ = 0;  // converted bytes of one sample period
    std::optional<matroska::TrackSettings> track_;

    // What the packet under way costs when it is not taken.
    std::optional<std::string> skipKind_;
    std::size_t skippedBytes_ = 0;

    std::int64_t anchorNs_ = 0;
    std::int64_t sentPeriods_ = 0;       // sample periods since the anchor, in frames sent
    std::vector<std::uint8_t> partial_;  // the start of a block the next bytes complete
    std::vector<std::uint8_t> frame_;    // converted bytes of the frame being filled
    std::vector<std::uint8_t> converted_;
};

}  // namespace tarnwick::framing
