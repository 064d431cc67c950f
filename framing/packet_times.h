#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "framing/stream_clock.h"

namespace tarnwick::framing {

// Which frame takes which packet's time stamp. The stream's payload bytes
// are counted as they come; a packet's stamp is kept at the count where its
// payload starts and goes to the first frame that starts in that packet.
class PacketTimes {
  public:
    // A packet starts at the bytes counted so far.
    void startPacket(std::optional<std::uint32_t> pts);
    void addBytes(std::size_t count) { end_ += count; }

    // The time (ns, StreamClock) of the packet that holds the byte at
    // `offset`, when that packet has a stamp and no frame took it before;
    // earlier packets are forgotten. Offsets asked for never go back.
    std::optional<std::int64_t> takeAt(std::uint64_t offset);
    // Forgets the packets before the one that holds `offset`, as bytes up
    // to there are skipped.
    void passTo(std::uint64_t offset);

    std::uint64_t end() const { return end_; }

  private:
    struct Mark {
        std::uint64_t offset = 0;
        std::optional<std::int64_t> timeNs;
    };

    std::deque<Mark> marks_;
    StreamClock clock_;
    std::uint64_t end_ = 0;
};

}  // namespace tarnwick::framing
