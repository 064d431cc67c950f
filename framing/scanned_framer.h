#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "framing/damage_tally.h"
#include "framing/framer.h"
#include "framing/packet_times.h"
#include "framing/sample_timeline.h"
#include "framing/unit_scanner.h"

namespace tarnwick::framing {

// The common part of the framers of coded audio whose units a UnitScanner
// finds: the packets' stamps, the frames' times, the damage and its warnings.
// A format says where its units are (probe) and how they make blocks
// (takeUnit, flush).
class ScannedFramer : public Framer {
  public:
    void startPacket(std::optional<std::uint32_t> pts,
                     std::span<const std::uint8_t> substreamHeader) final;
    void addPayload(std::span<const std::uint8_t> bytes) final;
    void finish() final;

  protected:
    // `stream` names the stream in warnings ("AC-3").
    ScannedFramer(FrameSink frames, WarningSink warnings, std::string stream,
                  const SyncPattern& sync);

    virtual UnitProbe probe(std::span<const std::uint8_t> bytes, bool resyncing) = 0;
    // A whole unit, which starts at `offset` in the stream.
    virtual void takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) = 0;
    // The stream ends, or bytes were skipped: a block still held goes out.
    virtual void flush() = 0;

    // Hands a frame on; one without a time (before the stream's first time
    // stamp) cannot be placed and is skipped.
    void send(std::span<const std::uint8_t> bytes, std::optional<std::int64_t> timeNs,
              std::int64_t durationNs, bool keyFrame);

    PacketTimes& times() { return times_; }
    SampleTimeline& timeline() { return timeline_; }
    DamageTally& damage() { return damage_; }

  private:
    FrameSink frames_;
    WarningSink warnings_;
    std::string stream_;
    PacketTimes times_;
    SampleTimeline timeline_;
    DamageTally damage_;
    UnitScanner scanner_;
};

}  // namespace tarnwick::framing
