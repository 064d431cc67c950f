#include "framing/unit_scanner.h"

#include <utility>

namespace tarnwick::framing {

UnitScanner::UnitScanner(Probe probe, UnitSink units, SkipSink skips, DamageTally& damage)
    : probe_(std::move(probe)),
      units_(std::move(units)),
      skips_(std::move(skips)),
      damage_(damage) {}

void UnitScanner::add(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    scan(false);
}

void UnitScanner::finish() {
    scan(true);
    closeGap();
}

void UnitScanner::scan(bool final) {
    using Verdict = UnitProbe::Verdict;
    while (position_ < buffer_.size()) {
        const std::span<const std::uint8_t> rest(buffer_.data() + position_,
                                                 buffer_.size() - position_);
        const UnitProbe probe = probe_(rest, gap_ > 0 || !seenUnit_);
        if (probe.verdict == Verdict::NotUnit) {
            skip(1);
            continue;
        }
        if (probe.verdict == Verdict::NeedMore || rest.size() < probe.size) {
            if (!final) {
                break;
            }
            // The stream ends inside the unit.
            closeGap();
            damage_.add("cut frame at the end of the stream", rest.size());
            position_ = buffer_.size();
            skips_(bufferStart_ + position_);
            break;
        }
        const bool resyncing = gap_ > 0 || !seenUnit_;
        if (rest.size() > probe.size) {
            const UnitProbe after = probe_(rest.subspan(probe.size), false);
            // Damage after a unit found in step leaves the unit whole,
            // unless another starts inside it: then it was cut.
            if (after.verdict == Verdict::NotUnit &&
                (resyncing || !probe.standsAlone || unitStartsInside(rest.first(probe.size)))) {
                skip(1);
                continue;
            }
            if (after.verdict == Verdict::NeedMore && !final) {
                break;
            }
        } else if (!final) {
            break;  // the next bytes confirm it
        }
        closeGap();
        seenUnit_ = true;
        units_(rest.first(probe.size), bufferStart_ + position_);
        position_ += probe.size;
    }
    // Keeps the buffer small: what was handed over or skipped goes.
    if (position_ > 0 && position_ * 2 >= buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
        bufferStart_ += position_;
        position_ = 0;
    }
}

bool UnitScanner::unitStartsInside(std::span<const std::uint8_t> unit) const {
    for (std::size_t at = 1; at < unit.size(); ++at) {
        if (probe_(unit.subspan(at), true).verdict == UnitProbe::Verdict::Unit) {
            return true;
        }
    }
    return false;
}

void UnitScanner::skip(std::size_t count) {
    position_ += count;
    gap_ += count;
    skips_(bufferStart_ + position_);
}

void UnitScanner::closeGap() {
    if (gap_ > 0) {
        damage_.add("bytes that are no whole frame", gap_);
        gap_ = 0;
    }
}

}  // namespace tarnwick::framing
