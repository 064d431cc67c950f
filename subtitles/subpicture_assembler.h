#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::subtitles {

// Puts subpicture units back together from the payloads of the packets that
// carry them. A unit starts at the start of a packet whose header carries a
// PTS and runs for the size that its header gives, over as many packets as
// it needs. Damage (a unit cut short by the next one, a size that cannot
// be, bytes that belong to no unit) is reported and skipped; the next
// packet with a PTS starts afresh.
class SubpictureAssembler {
  public:
    // A whole unit (exactly its size in bytes) and the PTS of its first packet.
    using UnitSink = std::function<void(std::span<const std::uint8_t> unit, std::uint32_t pts)>;
    // One line that says what was skipped and why.
    using WarningSink = std::function<void(const std::string& warning)>;

    SubpictureAssembler(UnitSink unitSink, WarningSink warningSink);

    // A packet starts; `pts` is given when its own header carries one.
    void startPacket(std::optional<std::uint32_t> pts);
    // Payload bytes of the current packet (after the substream id), in
    // pieces of any size.
    void addBytes(std::span<const std::uint8_t> bytes);
    // The stream ends: an unfinished unit is reported.
    void finish();

    // How many bytes the unit being gathered still lacks (while its header
    // is incomplete: the bytes that the header lacks); 0 between units.
    std::size_t bytesStillNeeded() const;

    std::size_t unitsSkipped() const { return unitsSkipped_; }

  private:
    void skipUnit(const std::string& reason);
    void reportStrayBytes();

    UnitSink unitSink_;
    WarningSink warningSink_;
    // The PTS of the unit being gathered; none between units.
    std::optional<std::uint32_t> pts_;
    std::vector<std::uint8_t> unit_;
    std::size_t unitSize_ = 0;  // 0 while the header is incomplete
    std::size_t strayBytes_ = 0;
    // Bytes after a unit with an impossible size belong to it, not to no
    // unit: dropped without a second report.
    bool discarding_ = false;
    std::size_t unitsSkipped_ = 0;
};

// Text of a PTS in warnings: 8 upper-case hexadecimal digits.
std::string ptsText(std::uint32_t pts);

}  // namespace tarnwick::subtitles
