/*
 * Rebuilds subpicture units with a mode machine driven by packet starts and payload bytes.
 * startPacket settles any held packet and, on a PTS change mid-unit, either loses the open unit or
 * starts holding the new packet's bytes. addBytes hands bytes to the current mode until none are
 * left. gather grows a unit first to its header, then to the header's size, and passes it to the
 * unit sink. Stray byte counts pile up and go out as one skip at the next packet with a PTS or at
 * finish.
 */
#include "subtitles/subpicture_assembler.h"

#include <algorithm>
#include <utility>

#include "base/text_format.h"
#include "subtitles/subpicture_unit_header.h"

namespace tarnwick::subtitles {
namespace {

// A PES packet's length field counts at most 65535 bytes: a unit that lacks
// more cannot be completed by a packet that starts another one too.
constexpr std::size_t kLargestPacketPayload = 0xFFFF;
// A finished unit's buffer up to this size is kept for the next one.
constexpr std::size_t kKeptUnitCapacity = 64 * 1024;

}  // namespace

std::string SkippedPart::text() const {
    if (!unitPts) {
        return std::to_string(strayBytes) + " subpicture bytes outside any unit skipped";
    }
    return "Subpicture unit at PTS " + hex8(*unitPts) + " skipped: " + reason;
}

SubpictureAssembler::SubpictureAssembler(UnitSink unitSink, SkipSink skipSink)
    : unitSink_(std::move(unitSink)), skipSink_(std::move(skipSink)) {}

// Adapts a plain warning callback: each skipped part reaches it as its text() line.
SubpictureAssembler::SubpictureAssembler(UnitSink unitSink, WarningSink warningSink)
    : SubpictureAssembler(std::move(unitSink),
                          [warningSink = std::move(warningSink)](const SkippedPart& skipped) {
                              warningSink(skipped.text());
                          }) {}

void SubpictureAssembler::startPacket(std::optional<std::uint32_t> pts) {
    // A held packet is settled before the new packet's PTS replaces packetPts_.
    endPacket();
    packetPts_ = pts;
    // A packet without a PTS changes no mode: it continues whatever is open, discarded or stray.
    if (!pts) {
        return;
    }
    switch (mode_) {
        case Mode::Discarding:
            // Discarding ends only at a PTS other than the bad unit's, since muxers may repeat
            // that PTS on every packet of the unit.
            if (*pts != discardedPts_) {
                mode_ = Mode::Between;
            }
            break;
        case Mode::Stray:
            mode_ = Mode::Between;
            break;
        case Mode::Gathering:
            if (*pts == pts_) {
                break;
            }
            // Header unfinished, or 65535 or more bytes still lacking: the tail cannot fit in this
            // packet, so the unit is lost at once; otherwise the packet's first bytes are held to
            // decide.
            if (unitSize_ == 0 || unitSize_ - unit_.size() >= kLargestPacketPayload) {
                loseTail(false);
            } else {
                mode_ = Mode::Holding;
            }
            break;
        case Mode::Between:
        case Mode::Holding:
            break;
    }
    // Reported here so that bytes counted by loseTail or a Stray spell go out as one warning.
    reportStrayBytes();
}

void SubpictureAssembler::addBytes(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        switch (mode_) {
            case Mode::Between:
                // openUnit always moves to Gathering or Stray, so this loop does not spin.
                openUnit();
                break;
            case Mode::Gathering:
                // Bytes left after a completed unit loop back through Between and open the next
                // unit in the same packet.
                bytes = gather(bytes);
                break;
            case Mode::Holding:
                // A settle inside hold feeds the held bytes through first, so the rest keeps its
                // byte order.
                hold(bytes);
                break;
            case Mode::Discarding:
                // Nothing more in this packet can open a unit, so the rest is dropped (Discarding)
                // or only counted (Stray).
                return;
            case Mode::Stray:
                strayBytes_ += bytes.size();
                return;
        }
    }
}

void SubpictureAssembler::finish() {
    // A held packet is settled first, so its bytes may still complete the open unit before any
    // remainder is reported lost.
    endPacket();
    if (mode_ == Mode::Gathering) {
        loseTail(true);
    }
    mode_ = Mode::Between;
    reportStrayBytes();
}

std::size_t SubpictureAssembler::bytesStillNeeded() const {
    if (mode_ == Mode::Gathering) {
        if (unitSize_ > 0) {
            return unitSize_ - unit_.size();
        }
        // While the header is incomplete, the first two bytes are asked for first, since
        // unitHeaderSize needs them to give the header's length.
        return unit_.size() < 2 ? 2 - unit_.size() : unitHeaderSize(unit_) - unit_.size();
    }
    if (mode_ == Mode::Holding) {
        const std::size_t lacking = unitSize_ - unit_.size();
        return held_.size() < lacking ? lacking - held_.size() : 0;
    }
    return 0;
}

void SubpictureAssembler::openUnit() {
    // The packet's PTS goes only to the first unit that starts in it.
    if (packetPts_) {
        pts_ = *packetPts_;
        packetPts_.reset();
        ownPts_ = true;
    } else if (lastPts_) {
        pts_ = *lastPts_;
        ownPts_ = false;
    } else {
        // No time stamp yet to show it at.
        mode_ = Mode::Stray;
        return;
    }
    lastPts_ = pts_;
    mode_ = Mode::Gathering;
}

std::span<const std::uint8_t> SubpictureAssembler::gather(std::span<const std::uint8_t> bytes) {
    const std::size_t take = std::min(bytesStillNeeded(), bytes.size());
    unit_.insert(unit_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    // bytesStillNeeded never lets unit_ pass its header before the size is known, so this check
    // meets the header exactly once.
    if (unitSize_ == 0 && unit_.size() >= 2 && unit_.size() == unitHeaderSize(unit_)) {
        const UnitHeader header = readUnitHeader(unit_);
        // A header that cannot open a unit under a guessed PTS is counted as stray bytes, not as a
        // damaged unit.
        if (!ownPts_ && !canOpenUnit(unit_)) {
            strayBytes_ += unit_.size();
            closeUnit();
            mode_ = Mode::Stray;
            return bytes;
        }
        if (header.size < header.headerSize() || header.size > kMaxUnitSize) {
            // Noted so that later packets repeating this PTS are discarded with it.
            discardedPts_ = pts_;
            skipUnit("its size field says " + std::to_string(header.size) + " bytes");
            // What follows up to the next unit is the rest of this one.
            mode_ = Mode::Discarding;
            return bytes;
        }
        unitSize_ = header.size;
        unit_.reserve(unitSize_);
    }
    // unitSink_ gets exactly unitSize_ bytes; closeUnit then returns to Between, so any leftover
    // bytes open the next unit.
    if (unitSize_ > 0 && unit_.size() == unitSize_) {
        unitSink_(unit_, pts_);
        closeUnit();
    }
    return bytes;
}

void SubpictureAssembler::hold(std::span<const std::uint8_t>& bytes) {
    // What the unit lacks plus the longest header: enough to test whether a unit header stands
    // right after the tail. With 100 bytes lacking, held_ fills to 100 + kLongestUnitHeader.
    const std::size_t wanted = unitSize_ - unit_.size() + kLongestUnitHeader;
    const std::size_t take = std::min(wanted - held_.size(), bytes.size());
    held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (held_.size() == wanted) {
        settle();
    }
}

void SubpictureAssembler::settle() {
    // Decided before held_ is moved out, since tailComesFirst reads held_.
    const bool tailFirst = tailComesFirst();
    const std::vector<std::uint8_t> held = std::exchange(held_, {});
    mode_ = Mode::Gathering;
    std::span<const std::uint8_t> rest(held);
    if (tailFirst) {
        // Completes the unit; the packet's PTS goes to the one after it.
        rest = gather(rest);
    } else {
        // The open unit is reported lost and the held bytes start anew from Between, where
        // openUnit gives them the packet's PTS.
        loseTail(false);
    }
    addBytes(rest);
}

bool SubpictureAssembler::tailComesFirst() {
    const std::size_t lacking = unitSize_ - unit_.size();
    // No bytes past the tail, or none there that can open a unit: the tail is not in this packet.
    if (held_.size() <= lacking ||
        !canOpenUnit(std::span<const std::uint8_t>(held_).subspan(lacking))) {
        return false;
    }
    if (!canOpenUnit(held_)) {
        return true;
    }
    // Either reading opens a unit: the one that the tail would complete
    // must look like a unit.
    unit_.insert(unit_.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(lacking));
    const bool fits = firstSequenceFits(unit_);
    unit_.resize(unitSize_ - lacking);
    return fits;
}

void SubpictureAssembler::endPacket() {
    if (mode_ == Mode::Holding) {
        settle();
    }
}

void SubpictureAssembler::loseTail(bool streamEnds) {
    // No header under a guessed PTS: the bytes are stray, not a damaged unit.
    if (unitSize_ == 0 && !ownPts_) {
        // Bytes after a unit that never became a header of one.
        strayBytes_ += unit_.size();
        closeUnit();
        return;
    }
    const std::string how = streamEnds ? "the stream ends" : "it ends";
    skipUnit(unitSize_ > 0 ? how + " after " + std::to_string(unit_.size()) + " of its " +
                                 std::to_string(unitSize_) + " bytes"
                           : how + " inside its header");
}

void SubpictureAssembler::skipUnit(const std::string& reason) {
    skipSink_({pts_, reason, 0});
    ++unitsSkipped_;
    closeUnit();
}

void SubpictureAssembler::closeUnit() {
    mode_ = Mode::Between;
    unitSize_ = 0;
    // A buffer grown past kKeptUnitCapacity by a large unit is freed; smaller ones are reused.
    if (unit_.capacity() > kKeptUnitCapacity) {
        unit_ = std::vector<std::uint8_t>();
    } else {
        unit_.clear();
    }
}

void SubpictureAssembler::reportStrayBytes() {
    if (strayBytes_ > 0) {
        // No PTS marks the part as stray bytes; the count then restarts from zero.
        skipSink_({std::nullopt, {}, strayBytes_});
        strayBytes_ = 0;
    }
}

}  // namespace tarnwick::subtitles
