/*
 * Adapts the framer's packet calls to a UnitScanner: stamps and byte counts go to PacketTimes and
 * payload to the scanner, which calls back into the format's probe and takeUnit, and into flush
 * after skipped bytes. send puts frames that still have no time into the damage tally instead, and
 * finish reports that tally once and then clears it.
 */
#include "framing/scanned_framer.h"

#include <utility>

namespace tarnwick::framing {

ScannedFramer::ScannedFramer(FrameSink frames, WarningSink warnings, std::string stream,
                             const SyncPattern& sync)
    : frames_(std::move(frames)),
      warnings_(std::move(warnings)),
      stream_(std::move(stream)),
      scanner_(
          sync,
          [this](std::span<const std::uint8_t> bytes, bool resyncing) {
              return probe(bytes, resyncing);
          },
          [this](std::span<const std::uint8_t> unit, std::uint64_t offset) {
              takeUnit(unit, offset);
          },
          [this](std::uint64_t offset) {
              times_.passTo(offset);
              // What follows damage belongs to no block before it.
              flush();
          },
          damage_) {}

void ScannedFramer::startPacket(std::optional<std::uint32_t> pts,
                                std::span<const std::uint8_t> /*substreamHeader*/) {
    times_.startPacket(pts);
}

void ScannedFramer::addPayload(std::span<const std::uint8_t> bytes) {
    // The bytes are counted before they are scanned, so units found in them can find this packet's
    // stamp by their offset.
    times_.addBytes(bytes.size());
    scanner_.add(bytes);
}

void ScannedFramer::finish() {
    scanner_.finish();
    flush();
    damage_.tell(stream_, warnings_);
    damage_ = DamageTally();
}

void ScannedFramer::send(std::span<const std::uint8_t> bytes, std::optional<std::int64_t> timeNs,
                         std::int64_t durationNs, bool keyFrame) {
    if (!timeNs) {
        damage_.add("frame before the stream's first time stamp", bytes.size());
        return;
    }
    frames_(Frame{bytes, *timeNs, durationNs, keyFrame});
}

}  // namespace tarnwick::framing
