#include "subtitles/subpicture_assembler.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "subtitles/subpicture_decoder.h"

namespace tarnwick::subtitles {

std::string ptsText(std::uint32_t pts) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(pts));
    return text;
}

SubpictureAssembler::SubpictureAssembler(UnitSink unitSink, WarningSink warningSink)
    : unitSink_(std::move(unitSink)), warningSink_(std::move(warningSink)) {}

void SubpictureAssembler::startPacket(std::optional<std::uint32_t> pts) {
    if (!pts) {
        return;
    }
    if (pts_) {
        skipUnit(unitSize_ > 0 ? "it ends after " + std::to_string(unit_.size()) + " of its " +
                                     std::to_string(unitSize_) + " bytes"
                               : "it ends inside its header");
    }
    reportStrayBytes();
    discarding_ = false;
    pts_ = pts;
    unit_.clear();
    unitSize_ = 0;
}

void SubpictureAssembler::addBytes(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (!pts_) {
            if (!discarding_) {
                strayBytes_ += bytes.size();
            }
            return;
        }
        const std::size_t take = std::min(bytesStillNeeded(), bytes.size());
        unit_.insert(unit_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (unitSize_ == 0 && unit_.size() >= 2 && unit_.size() == unitHeaderSize(unit_)) {
            const UnitHeader header = readUnitHeader(unit_);
            if (header.size < header.headerSize() || header.size > kMaxUnitSize) {
                skipUnit("its size field says " + std::to_string(header.size) + " bytes");
                // What follows up to the next unit is the rest of this one.
                discarding_ = true;
                continue;
            }
            unitSize_ = header.size;
        }
        if (unitSize_ > 0 && unit_.size() == unitSize_) {
            unitSink_(unit_, *pts_);
            pts_.reset();
        }
    }
}

std::size_t SubpictureAssembler::bytesStillNeeded() const {
    if (!pts_) {
        return 0;
    }
    if (unitSize_ > 0) {
        return unitSize_ - unit_.size();
    }
    return unit_.size() < 2 ? 2 - unit_.size() : unitHeaderSize(unit_) - unit_.size();
}

void SubpictureAssembler::finish() {
    if (pts_) {
        skipUnit(unitSize_ > 0 ? "the stream ends after " + std::to_string(unit_.size()) +
                                     " of its " + std::to_string(unitSize_) + " bytes"
                               : "the stream ends inside its header");
    }
    reportStrayBytes();
}

void SubpictureAssembler::skipUnit(const std::string& reason) {
    warningSink_("Subpicture unit at PTS " + ptsText(*pts_) + " skipped: " + reason);
    ++unitsSkipped_;
    pts_.reset();
    unit_.clear();
    unitSize_ = 0;
}

void SubpictureAssembler::reportStrayBytes() {
    if (strayBytes_ > 0) {
        warningSink_(std::to_string(strayBytes_) + " subpicture bytes outside any unit skipped");
        strayBytes_ = 0;
    }
}

}  // namespace tarnwick::subtitles
