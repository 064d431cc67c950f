/*
 * Buffers incoming bytes and walks them with the format's probe, one possible start at a time. A
 * unit is handed on only when the place after it also probes as a unit, or the unit stands alone
 * once in step, or the stream ends there, and, where the pattern asks, when no confirmed unit
 * starts inside it. Otherwise one byte is skipped and the walk goes on. Skipped bytes build up
 * into a gap, which the next unit or finish records as a single tally entry.
 */
#include "framing/unit_scanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarnwick::framing {

UnitScanner::UnitScanner(const SyncPattern& sync, Probe probe, UnitSink units, SkipSink skips,
                         DamageTally& damage)
    : syncOffset_(sync.offset),
      unitsInsideTellCuts_(sync.unitsInsideTellCuts),
      probe_(std::move(probe)),
      units_(std::move(units)),
      skips_(std::move(skips)),
      damage_(damage) {
    for (const std::uint8_t byte : sync.firstBytes) {
        syncStart_[byte] = true;
    }
    // Only a single possible first byte, such as TrueHD's 0xF8, turns on the memchr search in
    // unitInside.
    if (std::count(syncStart_.begin(), syncStart_.end(), true) == 1) {
        onlySyncStart_ = static_cast<std::uint8_t>(
            std::find(syncStart_.begin(), syncStart_.end(), true) - syncStart_.begin());
    }
}

void UnitScanner::add(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    scan(false);
}

void UnitScanner::finish() {
    scan(true);
    closeGap(true);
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
        // This covers NeedMore and also a Unit whose size runs past the bytes at hand.
        if (probe.verdict == Verdict::NeedMore || rest.size() < probe.size) {
            if (!final) {
                break;
            }
            // The stream ends before the end its header names: cut, or no
            // unit after all, which the bytes after it tell.
            skip(1, true);
            continue;
        }
        const bool resyncing = gap_ > 0 || !seenUnit_;
        if (rest.size() > probe.size) {
            const UnitProbe after = probe_(rest.subspan(probe.size), false);
            if (after.verdict == Verdict::NeedMore && !final) {
                break;
            }
            // Damage after a unit found in step leaves the unit whole, when
            // its header is proof enough.
            if (after.verdict == Verdict::NotUnit && (resyncing || !probe.standsAlone)) {
                skip(1);
                continue;
            }
        } else if (!final) {
            // A unit that ends exactly at the end of the buffer waits for more bytes, unless this
            // is the final scan and the stream's end confirms it.
            break;  // the next bytes confirm it
        }
        // A unit confirmed by the one after it that starts inside this one
        // shows that this one was cut or its header damaged.
        const Inside inside =
            unitsInsideTellCuts_ ? unitInside(rest, probe.size, final) : Inside::None;
        if (inside == Inside::NeedMore) {
            break;
        }
        if (inside == Inside::Confirmed) {
            skip(1);
            continue;
        }
        // Ends the current gap, so the next skipped byte starts a new tally entry and sets its own
        // cut flag.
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

UnitScanner::Inside UnitScanner::unitInside(std::span<const std::uint8_t> rest, std::size_t size,
                                            bool final) const {
    using Verdict = UnitProbe::Verdict;
    bool waiting = false;
    for (std::size_t at = 1; at < size; ++at) {
        // Most bytes start no sync word: the probe is spared them.
        if (onlySyncStart_ && at + syncOffset_ < rest.size()) {
            // With offset 4, size 100 and 300 bytes at hand, at 1 searches 99 bytes from rest[5],
            // which covers starts 1 to 99.
            const std::size_t searched = std::min(size, rest.size() - syncOffset_) - at;
            const void* found =
                std::memchr(rest.data() + at + syncOffset_, *onlySyncStart_, searched);
            if (found == nullptr) {
                // With the loop's own step, this moves at past every start searched; starts whose
                // sync byte has not come in yet reach the probe unfiltered.
                at += searched - 1;
                continue;
            }
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - rest.data()) -
                 syncOffset_;
        } else if (at + syncOffset_ < rest.size() && !syncStart_[rest[at + syncOffset_]]) {
            continue;
        }
        const UnitProbe inside = probe_(rest.subspan(at), true);
        if (inside.verdict == Verdict::NeedMore) {
            waiting = true;
            continue;
        }
        if (inside.verdict == Verdict::NotUnit) {
            continue;
        }
        const std::size_t end = at + inside.size;
        if (end > rest.size()) {
            waiting = true;
            continue;
        }
        // A unit inside that reaches the end of the bytes counts only when the stream ends there.
        if (end == rest.size()) {
            if (final) {
                return Inside::Confirmed;
            }
            waiting = true;
            continue;
        }
        const Verdict after = probe_(rest.subspan(end), false).verdict;
        if (after == Verdict::Unit) {
            return Inside::Confirmed;
        }
        waiting = waiting || after == Verdict::NeedMore;
    }
    return waiting && !final ? Inside::NeedMore : Inside::None;
}

void UnitScanner::skip(std::size_t count, bool cutUnit) {
    if (gap_ == 0) {
        gapStartsWithCutUnit_ = cutUnit;
    }
    position_ += count;
    gap_ += count;
    skips_(bufferStart_ + position_);
}

void UnitScanner::closeGap(bool atEnd) {
    if (gap_ > 0) {
        // The cut-frame label needs both the end of the stream and a gap that began at a cut unit.
        damage_.add(atEnd && gapStartsWithCutUnit_ ? "cut frame at the end of the stream"
                                                   : "bytes that are no whole frame",
                    gap_);
        gap_ = 0;
    }
}

}  // namespace tarnwick::framing
