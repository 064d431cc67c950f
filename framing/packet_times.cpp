#include "framing/packet_times.h"

namespace tarnwick::framing {

void PacketTimes::startPacket(std::optional<std::uint32_t> pts) {
    // Every stamp goes through the clock, also one no frame takes, so that
    // the count across a wrap never misses a step.
    std::optional<std::int64_t> time;
    if (pts) {
        time = clock_.timeNs(*pts);
    }
    if (!marks_.empty() && marks_.back().offset == end_) {
        // The packet before brought no bytes: its stamp stands for this one
        // unless this one has its own.
        if (time) {
            marks_.back().timeNs = time;
        }
        return;
    }
    marks_.push_back({end_, time});
}

void PacketTimes::passTo(std::uint64_t offset) {
    while (marks_.size() >= 2 && marks_[1].offset <= offset) {
        marks_.pop_front();
    }
}

std::optional<std::int64_t> PacketTimes::takeAt(std::uint64_t offset) {
    passTo(offset);
    if (marks_.empty() || marks_.front().offset > offset) {
        return std::nullopt;
    }
    std::optional<std::int64_t> time = marks_.front().timeNs;
    marks_.front().timeNs.reset();
    return time;
}

}  // namespace tarnwick::framing
