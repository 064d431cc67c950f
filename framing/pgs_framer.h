#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framing/framer.h"
#include "framing/stream_clock.h"
#include "subtitles/subpicture_to_pgs.h"

namespace tarnwick::framing {

// Subpictures as PGS subtitles (S_HDMV/PGS): the units converted by
// SubpictureToPgs with their own time stamps, one block per display set.
// A block holds the display set's segments (type, size, data) without the
// "PG", PTS and DTS that go before each in a .sup file; its time is the
// display set's PTS. Every block is a key frame; the track needs no private
// data.
class PgsFramer : public Framer {
  public:
    PgsFramer(FrameSink frames, WarningSink warnings);

    void startPacket(std::optional<std::uint32_t> pts,
                     std::span<const std::uint8_t> substreamHeader) override;
    void addPayload(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    std::optional<matroska::TrackSettings> track() const override;

  private:
    void takeSup(std::span<const std::uint8_t> bytes);

    FrameSink frames_;
    WarningSink warnings_;
    StreamClock clock_;
    std::vector<std::uint8_t> sup_;  // .sup bytes not yet cut into segments
    std::vector<std::uint8_t> block_;
    std::int64_t blockTime_ = 0;
    // Last: its callbacks reach the members above.
    subtitles::SubpictureToPgs converter_;
};

}  // namespace tarnwick::framing
