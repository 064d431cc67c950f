#include "framing/start_code_units.h"

#include <algorithm>
#include <utility>

namespace tarnwick::framing {

void StartCodeUnits::startPacket(std::optional<std::uint32_t> pts) {
    const std::uint64_t offset = bufferOffset_ + buffer_.size();
    dropPacketsBefore(bufferOffset_);
    if (!packets_.empty() && packets_.back().offset == offset) {
        packets_.back().pts = pts;  // the packet before brought no byte
    } else {
        packets_.push_back({offset, pts});
    }
}

void StartCodeUnits::add(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::size_t begin = 0;  // of the current unit in buffer_
    // A start code found at n opens a unit; the one before ends at n.
    for (std::size_t n = std::max(scanned_, begin + (inUnit_ ? 3 : 0)); n + 3 <= buffer_.size();) {
        if (buffer_[n + 2] > 1) {
            n += 3;
        } else if (buffer_[n] == 0 && buffer_[n + 1] == 0 && buffer_[n + 2] == 1) {
            if (n + 4 > buffer_.size()) {
                break;  // the code's suffix byte is still to come
            }
            const std::span<const std::uint8_t> unit(buffer_.data() + begin, n - begin);
            if (inUnit_) {
                units_({unit, bufferOffset_ + begin, true});
            } else if (!dropping_) {
                skip(unit);
            }
            inUnit_ = true;
            dropping_ = false;
            begin = n;
            n += 3;
        } else {
            ++n;
        }
        scanned_ = n;
    }
    // Keep the open unit; what was handed over goes.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin));
    bufferOffset_ += begin;
    scanned_ = std::max(scanned_, begin) - begin;
    if (buffer_.size() > kMaxUnitBytes) {
        // Handed over cut, then skipped up to the next start code; the last
        // bytes stay, as a start code may begin in them.
        const std::size_t keep = 3;
        if (inUnit_) {
            units_({std::span<const std::uint8_t>(buffer_.data(), buffer_.size() - keep),
                    bufferOffset_, false});
            dropping_ = true;
        } else if (!dropping_) {
            skip(std::span<const std::uint8_t>(buffer_.data(), buffer_.size() - keep));
        }
        inUnit_ = false;
        bufferOffset_ += buffer_.size() - keep;
        buffer_.erase(buffer_.begin(), buffer_.end() - keep);
        scanned_ = 0;
    }
}

void StartCodeUnits::finish() {
    if (inUnit_) {
        units_({buffer_, bufferOffset_, true});
    } else if (!dropping_) {
        skip(buffer_);
    }
    bufferOffset_ += buffer_.size();
    buffer_.clear();
    scanned_ = 0;
    inUnit_ = false;
    dropping_ = false;
}

std::optional<std::uint32_t> StartCodeUnits::takePts(std::uint64_t offset) {
    dropPacketsBefore(offset);
    if (packets_.empty() || packets_.front().offset > offset) {
        return std::nullopt;
    }
    return std::exchange(packets_.front().pts, std::nullopt);
}

// Zero bytes before the first start code are padding, not lost data.
void StartCodeUnits::skip(std::span<const std::uint8_t> bytes) {
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; })) {
        skipped_ += bytes.size();
    }
}

// Packets that end at or before `offset` hold no byte at or after it.
void StartCodeUnits::dropPacketsBefore(std::uint64_t offset) {
    while (packets_.size() > 1 && packets_[1].offset <= offset) {
        packets_.pop_front();
    }
}

}  // namespace tarnwick::framing
