#include "subtitles/demuxed_subpicture_reader.h"

#include <algorithm>

#include "subtitles/subpicture_decoder.h"

namespace tarnwick::subtitles {
namespace {

constexpr std::size_t kRecordSize = DemuxedSubpictureReader::kRecordSize;

bool isRecord(const std::uint8_t* bytes) {
    return bytes[0] == 'S' && bytes[1] == 'P' && bytes[6] == 0 && bytes[7] == 0 && bytes[8] == 0 &&
           bytes[9] == 0;
}

std::uint32_t recordPts(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[2]) | static_cast<std::uint32_t>(bytes[3]) << 8 |
           static_cast<std::uint32_t>(bytes[4]) << 16 | static_cast<std::uint32_t>(bytes[5]) << 24;
}

// A record followed by a unit header whose size and first control sequence
// can be (checked on the 10 bytes after the record).
bool isRecordBeforeUnit(const std::uint8_t* bytes) {
    if (!isRecord(bytes)) {
        return false;
    }
    const std::span<const std::uint8_t> start(bytes + kRecordSize, 10);
    const UnitHeader header = readUnitHeader(start);
    const std::size_t sequenceHeader = header.form == UnitForm::Dvd ? 4 : 6;
    return header.size <= kMaxUnitSize && header.firstSequence >= header.headerSize() &&
           std::size_t{header.firstSequence} + sequenceHeader < header.size;
}

}  // namespace

DemuxedSubpictureReader::DemuxedSubpictureReader(SubpictureAssembler& assembler)
    : assembler_(assembler) {}

void DemuxedSubpictureReader::addBytes(std::span<const std::uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    process(false);
}

void DemuxedSubpictureReader::finish() {
    process(true);
    assembler_.finish();
}

template <typename Accept>
std::size_t DemuxedSubpictureReader::findRecord(std::size_t from, std::size_t to,
                                                std::size_t bytesNeeded, bool atEnd, bool* wait,
                                                Accept accept) const {
    *wait = false;
    for (std::size_t at = from; at < to; ++at) {
        if (pending_[at] != 'S') {
            continue;
        }
        if (pending_.size() - at < bytesNeeded) {
            // Too few bytes left to tell; at the end they are no record.
            *wait = !atEnd;
            return atEnd ? to : at;
        }
        if (accept(pending_.data() + at)) {
            return at;
        }
    }
    return to;
}

void DemuxedSubpictureReader::process(bool atEnd) {
    bool wait = false;
    while (head_ < pending_.size() && !wait) {
        const std::size_t available = pending_.size() - head_;
        const std::size_t needed = assembler_.bytesStillNeeded();
        if (needed == 0) {
            // Between units: a record belongs here.
            if (available < kRecordSize && !atEnd) {
                break;
            }
            if (available >= kRecordSize && isRecord(pending_.data() + head_)) {
                assembler_.startPacket(recordPts(pending_.data() + head_));
                head_ += kRecordSize;
                continue;
            }
            const std::size_t next =
                findRecord(head_ + 1, pending_.size(), kRecordSize, atEnd, &wait, isRecord);
            assembler_.addBytes(std::span(pending_).subspan(head_, next - head_));
            head_ = next;
            continue;
        }
        const std::size_t end = head_ + std::min(needed, available);
        const std::size_t next =
            findRecord(head_, end, 2 * kRecordSize, atEnd, &wait, isRecordBeforeUnit);
        assembler_.addBytes(std::span(pending_).subspan(head_, next - head_));
        head_ = next;
        if (next < end && !wait) {
            assembler_.startPacket(recordPts(pending_.data() + head_));
            head_ += kRecordSize;
        }
    }
    // What is left waits for the bytes that tell what it is: a few bytes.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
}

}  // namespace tarnwick::subtitles
