#include "framing/pgs_framer.h"

#include <utility>

namespace tarnwick::framing {
namespace {

// "PG", PTS and DTS in front of each segment of a .sup file.
constexpr std::size_t kSupHeaderBytes = 10;
// Then the segment's type and size.
constexpr std::size_t kSegmentHeaderBytes = 3;
constexpr std::uint8_t kEndSegment = 0x80;

}  // namespace

PgsFramer::PgsFramer(FrameSink frames, WarningSink warnings)
    : frames_(std::move(frames)),
      warnings_(std::move(warnings)),
      converter_([this](std::span<const std::uint8_t> bytes) { takeSup(bytes); }, warnings_) {}

void PgsFramer::startPacket(std::optional<std::uint32_t> pts,
                            std::span<const std::uint8_t> /*substreamHeader*/) {
    // The packets' stamps set the clock's line, so that a display set whose
    // 32-bit PTS has wrapped past the unit's own counts on from it.
    if (pts) {
        clock_.timeNs(*pts);
    }
    converter_.startPacket(pts);
}

void PgsFramer::addPayload(std::span<const std::uint8_t> bytes) {
    converter_.addPayload(bytes);
}

void PgsFramer::finish() {
    converter_.finish();
}

std::optional<matroska::TrackSettings> PgsFramer::track() const {
    matroska::TrackSettings track;
    track.codecId = "S_HDMV/PGS";
    return track;
}

// The converter writes whole display sets; they are cut here all the same
// as if they came in pieces, which costs nothing.
void PgsFramer::takeSup(std::span<const std::uint8_t> bytes) {
    sup_.insert(sup_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (sup_.size() - at >= kSupHeaderBytes + kSegmentHeaderBytes) {
        const std::uint8_t* segment = sup_.data() + at;
        const std::size_t size = static_cast<std::size_t>(segment[11]) << 8 | segment[12];
        const std::size_t whole = kSupHeaderBytes + kSegmentHeaderBytes + size;
        if (sup_.size() - at < whole) {
            break;
        }
        if (block_.empty()) {
            // The PTS field holds the low 32 bits of the units' own time
            // line, which the clock counts on from the stamp before.
            const std::uint32_t pts = static_cast<std::uint32_t>(segment[2]) << 24 |
                                      static_cast<std::uint32_t>(segment[3]) << 16 |
                                      static_cast<std::uint32_t>(segment[4]) << 8 | segment[5];
            blockTime_ = clock_.timeNs(pts);
        }
        block_.insert(block_.end(), segment + kSupHeaderBytes, segment + whole);
        at += whole;
        if (segment[kSupHeaderBytes] == kEndSegment) {
            frames_(Frame{block_, blockTime_, 0, true});
            block_.clear();
        }
    }
    sup_.erase(sup_.begin(), sup_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace tarnwick::framing
