/*
 * Splits a demultiplexed subpicture file into packets for the assembler and drops the 10-byte PTS
 * records. Bytes gather in pending_, and each addBytes or finish call runs process, which walks
 * forward from head_. Between units, a record at head_ starts a packet. Inside a unit,
 * packetStartsInUnit judges each record-like spot before the unit's end. Bytes that cannot yet be
 * judged stay in pending_ until more arrive; once finish is called, they count as no record.
 */
#include "subtitles/demuxed_subpicture_reader.h"

#include <algorithm>

#include "subtitles/subpicture_unit_header.h"

namespace tarnwick::subtitles {
namespace {

// Only the "SP" tag and the four zero bytes are checked, because bytes 2 to 5 hold the PTS and may
// be anything; kRecordSize bytes must be readable at `bytes`.
bool isRecord(const std::uint8_t* bytes) {
    return bytes[0] == 'S' && bytes[1] == 'P' && bytes[6] == 0 && bytes[7] == 0 && bytes[8] == 0 &&
           bytes[9] == 0;
}

// Little-endian: bytes 02 01 00 00 give 0x0102, which is 258.
std::uint32_t recordPts(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[2]) | static_cast<std::uint32_t>(bytes[3]) << 8 |
           static_cast<std::uint32_t>(bytes[4]) << 16 | static_cast<std::uint32_t>(bytes[5]) << 24;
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

std::size_t DemuxedSubpictureReader::findRecord(std::size_t from, bool atEnd, bool* wait) const {
    *wait = false;
    for (std::size_t at = from; at < pending_.size(); ++at) {
        if (pending_[at] != 'S') {
            continue;
        }
        if (pending_.size() - at < kRecordSize) {
            // Too few bytes left to tell; at the end they are no record.
            *wait = !atEnd;
            // Before the end, the scan stops at this 'S', so only the bytes before it are handed
            // over and the rest waits.
            return atEnd ? pending_.size() : at;
        }
        if (isRecord(pending_.data() + at)) {
            return at;
        }
    }
    return pending_.size();
}

void DemuxedSubpictureReader::process(bool atEnd) {
    bool wait = false;
    // Each pass hands bytes over, skips a record, or breaks, so head_ moves forward or the loop
    // ends.
    while (head_ < pending_.size() && !wait) {
        const std::size_t available = pending_.size() - head_;
        const std::size_t needed = assembler_.bytesStillNeeded();
        if (needed == 0) {
            // Between units: a record belongs here.
            if (available < kRecordSize && !atEnd) {
                break;
            }
            if (available >= kRecordSize && isRecord(pending_.data() + head_)) {
                startRecordedPacket();
                continue;
            }
            // Bytes between units that are no record go to the assembler as they are, up to the
            // next record.
            const std::size_t next = findRecord(head_ + 1, atEnd, &wait);
            assembler_.addBytes(std::span(pending_).subspan(head_, next - head_));
            head_ = next;
            continue;
        }
        // Example: with head_ at 100 and 50 bytes needed, unitEnd is 150; a record found at 130
        // means bytes 100 to 129 are handed over, the record is skipped, and the next pass goes on
        // from 140.
        const std::size_t unitEnd = head_ + needed;
        const std::size_t end = std::min(unitEnd, pending_.size());
        std::size_t next = head_;
        for (; next < end; ++next) {
            const Verdict verdict = packetStartsInUnit(next, unitEnd, atEnd);
            if (verdict != Verdict::No) {
                wait = verdict == Verdict::Wait;
                break;
            }
        }
        assembler_.addBytes(std::span(pending_).subspan(head_, next - head_));
        head_ = next;
        // Stopping before `end` without waiting means a Yes, so a whole record lies at head_.
        if (next < end && !wait) {
            startRecordedPacket();
        }
    }
    // What is left waits for the bytes that tell what it is.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
}

// A whole record must lie at head_; its PTS becomes the one that later records in the unit are
// compared with.
void DemuxedSubpictureReader::startRecordedPacket() {
    lastPts_ = recordPts(pending_.data() + head_);
    assembler_.startPacket(lastPts_);
    head_ += kRecordSize;
}

DemuxedSubpictureReader::Verdict DemuxedSubpictureReader::packetStartsInUnit(std::size_t at,
                                                                             std::size_t unitEnd,
                                                                             bool atEnd) const {
    if (pending_[at] != 'S') {
        return Verdict::No;
    }
    if (pending_.size() - at < kRecordSize) {
        // Too few bytes left to tell; at the end they are no record.
        return atEnd ? Verdict::No : Verdict::Wait;
    }
    if (!isRecord(pending_.data() + at)) {
        return Verdict::No;
    }
    // An empty lastPts_ never compares equal.
    if (recordPts(pending_.data() + at) == lastPts_) {
        return Verdict::Yes;
    }
    const Verdict lostTail = unitHeaderAt(at + kRecordSize, atEnd);
    // Only a No goes on to the second test, whose header position is shifted by the record:
    // unitEnd 150 with a record at 130 leaves the unit's last 20 bytes at 140 to 159, so a header
    // is looked for at 160.
    if (lostTail != Verdict::No) {
        return lostTail;
    }
    // The unit's remaining bytes follow the record, then the next unit.
    return unitHeaderAt(unitEnd + kRecordSize, atEnd);
}

DemuxedSubpictureReader::Verdict DemuxedSubpictureReader::unitHeaderAt(std::size_t at,
                                                                       bool atEnd) const {
    // Clamping `at` to the size gives an empty span past the held bytes, which the next test
    // treats as too short.
    const auto start =
        std::span<const std::uint8_t>(pending_).subspan(std::min(at, pending_.size()));
    if (start.size() < 2 || start.size() < unitHeaderSize(start)) {
        return atEnd ? Verdict::No : Verdict::Wait;
    }
    return canOpenUnit(start) ? Verdict::Yes : Verdict::No;
}

}  // namespace tarnwick::subtitles
