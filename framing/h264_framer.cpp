#include "framing/h264_framer.h"

#include <utility>

#include "base/byte_order.h"

namespace tarnwick::framing {

namespace {

constexpr std::uint8_t kSlice = 1;
constexpr std::uint8_t kIdrSlice = 5;
constexpr std::uint8_t kSei = 6;
constexpr std::uint8_t kSequenceSet = 7;
constexpr std::uint8_t kPictureSet = 8;
constexpr std::uint8_t kDelimiter = 9;
constexpr std::uint8_t kEndOfSequence = 10;
constexpr std::uint8_t kEndOfStream = 11;
constexpr std::uint8_t kFiller = 12;
constexpr std::uint8_t kFirstBeforePicture = 13;  // 13 to 18 come before a picture's slices
constexpr std::uint8_t kLastBeforePicture = 18;

constexpr std::uint32_t kISlice = 2;  // slice_type modulo 5
constexpr std::uint32_t kSiSlice = 4;

// The NAL unit after the start code, without the zero bytes that pad it up
// to the next one (a four-byte start code's first byte among them).
std::span<const std::uint8_t> nalOf(const StartCodeUnits::Unit& unit) {
    std::span<const std::uint8_t> nal = unit.bytes.subspan(3);
    while (!nal.empty() && nal.back() == 0) {
        nal = nal.first(nal.size() - 1);
    }
    return nal;
}

bool samePicture(const H264SliceStart& a, const H264SliceStart& b) {
    return a.frameNum == b.frameNum && a.field == b.field && a.bottomField == b.bottomField &&
           a.pictureSet == b.pictureSet;
}

}  // namespace

H264Framer::H264Framer(FrameSink frames, WarningSink warnings)
    : frames_(std::move(frames)),
      warnings_(std::move(warnings)),
      units_([this](const StartCodeUnits::Unit& unit) { onUnit(unit); }) {}

void H264Framer::startPacket(std::optional<std::uint32_t> pts, std::span<const std::uint8_t>) {
    units_.startPacket(pts);
}

void H264Framer::addPayload(std::span<const std::uint8_t> bytes) {
    units_.add(bytes);
}

void H264Framer::finish() {
    units_.finish();
    closeUnit();
    if (firstField_) {
        send(std::move(*firstField_));
        firstField_.reset();
    }
    if (units_.bytesBeforeFirstUnit() > 0) {
        warnings_.warn("H.264 video: data before the first start code skipped");
    }
}

std::optional<matroska::TrackSettings> H264Framer::track() const {
    if (!trackSequence_) {
        return std::nullopt;
    }
    matroska::TrackSettings track;
    track.codecId = "V_MPEG4/ISO/AVC";
    track.codecPrivate = codecPrivate_;
    track.defaultDurationNs = frameNs(trackSequence_->id);
    matroska::VideoSettings video;
    video.pixelWidth = trackSequence_->width;
    video.pixelHeight = trackSequence_->height;
    // Non-square samples widen (or narrow) the picture on its height.
    const std::uint32_t sampleWidth = trackSequence_->sampleWidth;
    const std::uint32_t sampleHeight = trackSequence_->sampleHeight;
    if (sampleWidth != 0 && sampleHeight != 0 && sampleWidth != sampleHeight) {
        video.displayWidth = static_cast<std::uint32_t>(
            (std::uint64_t{video.pixelWidth} * sampleWidth + sampleHeight / 2) / sampleHeight);
        video.displayHeight = video.pixelHeight;
    }
    track.video = video;
    return track;
}

void H264Framer::onUnit(const StartCodeUnits::Unit& unit) {
    const std::span<const std::uint8_t> nal = nalOf(unit);
    if (nal.empty() || (nal[0] & 0x80) != 0) {
        markDamaged("H.264 video: a damaged NAL unit; its access unit was skipped");
        return;
    }
    if (!unit.whole) {
        markDamaged("H.264 video: an overlong NAL unit; its access unit was skipped");
        return;
    }
    const std::uint8_t type = nal[0] & 0x1F;
    switch (type) {
        case kDelimiter:
            if (unit_ && unit_->hasSlice) {
                closeUnit();
            }
            openUnit(unit.offset);
            return;
        case kEndOfSequence:
        case kEndOfStream:
        case kFiller:
            return;
        case kSlice:
        case kIdrSlice:
            onSlice(nal, unit.offset);
            return;
        case kSequenceSet:
        case kPictureSet:
            rememberParameterSet(nal, type);
            startUnitBefore(unit.offset);
            append(nal);
            return;
        default:
            if (type == kSei || (type >= kFirstBeforePicture && type <= kLastBeforePicture)) {
                startUnitBefore(unit.offset);
            } else if (!unit_) {
                return;  // nothing to belong to
            }
            append(nal);
    }
}

// A unit that comes before a picture's slices opens the next access unit
// when the current one has its slices.
void H264Framer::startUnitBefore(std::uint64_t offset) {
    if (unit_ && unit_->hasSlice) {
        closeUnit();
    }
    openUnit(offset);
}

void H264Framer::onSlice(std::span<const std::uint8_t> nal, std::uint64_t offset) {
    const std::optional<std::uint32_t> pictureSet = h264SlicePictureSet(nal);
    const auto pictureEntry = pictureSet ? pictureSets_.find(*pictureSet) : pictureSets_.end();
    const auto sequenceEntry = pictureEntry == pictureSets_.end()
                                   ? sequenceSets_.end()
                                   : sequenceSets_.find(pictureEntry->second);
    const std::optional<H264SliceStart> slice =
        sequenceEntry == sequenceSets_.end() ? std::nullopt
                                             : parseH264SliceStart(nal, sequenceEntry->second);
    // A slice that starts a picture, or belongs to another one, opens the
    // next access unit (a picture without its own delimiter); a damaged one
    // belongs to the picture under way.
    const bool startsPicture =
        slice && (slice->firstMb == 0 ||
                  (unit_ && unit_->firstSlice && !samePicture(*unit_->firstSlice, *slice)));
    if (unit_ && unit_->hasSlice && startsPicture) {
        closeUnit();
    }
    openUnit(offset);
    unit_->hasSlice = true;
    if (!slice) {
        markDamaged(sequenceEntry != sequenceSets_.end()
                        ? "H.264 video: a damaged slice header; its picture was skipped"
                    : sequenceSets_.empty()
                        ? "H.264 video: pictures before the first parameter sets skipped"
                        : "H.264 video: a slice of an unknown parameter set; its picture was "
                          "skipped");
        return;
    }
    if (!unit_->firstSlice) {
        unit_->firstSlice = slice;
        unit_->sequenceSet = sequenceEntry->first;
    }
    unit_->idr = unit_->idr || (nal[0] & 0x1F) == kIdrSlice;
    unit_->reference = unit_->reference || (nal[0] & 0x60) != 0;
    const std::uint32_t kind = slice->sliceType % 5;
    unit_->intraOnly = unit_->intraOnly && (kind == kISlice || kind == kSiSlice);
    append(nal);
}

// The first set of each id goes into the private data; every set counts
// for the slices after it.
void H264Framer::rememberParameterSet(std::span<const std::uint8_t> nal, std::uint8_t type) {
    if (type == kSequenceSet) {
        const std::optional<H264SequenceSet> set = parseH264SequenceSet(nal);
        if (!set) {
            warnings_.warn("H.264 video: a damaged sequence parameter set skipped");
            return;
        }
        sequenceSets_[set->id] = *set;
        sequenceSetBytes_.try_emplace(set->id, nal.begin(), nal.end());
        return;
    }
    const auto ids = parseH264PictureSetIds(nal);
    if (!ids) {
        warnings_.warn("H.264 video: a damaged picture parameter set skipped");
        return;
    }
    pictureSets_[ids->first] = ids->second;
    pictureSetBytes_.try_emplace(ids->first, nal.begin(), nal.end());
}

void H264Framer::openUnit(std::uint64_t offset) {
    if (!unit_) {
        unit_ = AccessUnit{};
        unit_->pts = units_.takePts(offset);
    }
}

// An access unit to be skipped keeps no bytes; nor does one that outgrows
// any real picture, which is skipped.
void H264Framer::append(std::span<const std::uint8_t> nal) {
    if (unit_->bytes.size() + nal.size() + 4 > StartCodeUnits::kMaxFrameBytes) {
        markDamaged("H.264 video: an overlong access unit skipped");
    }
    if (!unit_->damage.empty()) {
        unit_->bytes.clear();
        return;
    }
    putBigEndian(unit_->bytes, nal.size(), 4);
    unit_->bytes.insert(unit_->bytes.end(), nal.begin(), nal.end());
}

// The open access unit is skipped when it closes, with this warning;
// without one the warning goes out now.
void H264Framer::markDamaged(const std::string& damage) {
    if (!unit_) {
        warnings_.warn(damage);
    } else if (unit_->damage.empty()) {
        unit_->damage = damage;
    }
}

void H264Framer::closeUnit() {
    if (!unit_) {
        return;
    }
    AccessUnit unit = std::move(*unit_);
    unit_.reset();
    if (!unit.damage.empty()) {
        warnings_.warn(unit.damage);
        return;
    }
    if (!unit.firstSlice) {
        if (!unit.bytes.empty()) {
            warnings_.warn("H.264 video: an access unit without slices skipped");
        }
        return;
    }
    // The two fields of a frame go into one block, as mkvmerge puts them.
    if (firstField_) {
        const H264SliceStart& first = *firstField_->firstSlice;
        const H264SliceStart& second = *unit.firstSlice;
        if (second.field && second.bottomField != first.bottomField &&
            second.frameNum == first.frameNum) {
            firstField_->bytes.insert(firstField_->bytes.end(), unit.bytes.begin(),
                                      unit.bytes.end());
            send(std::move(*firstField_));
            firstField_.reset();
            return;
        }
        send(std::move(*firstField_));
        firstField_.reset();
    }
    if (unit.firstSlice->field) {
        firstField_ = std::move(unit);
        return;
    }
    send(std::move(unit));
}

void H264Framer::send(AccessUnit unit) {
    if (!unit.pts && !nextTimeNs_) {
        warnings_.warn("H.264 video: pictures before the first time stamp skipped");
        return;
    }
    if (!trackSequence_) {
        trackSequence_ = sequenceSets_.at(unit.sequenceSet);
        codecPrivate_ = configurationRecord();
    }
    const std::int64_t duration = frameNs(unit.sequenceSet);
    const std::int64_t timeNs = timeOf(unit, duration);
    nextTimeNs_ = timeNs + duration;
    shownEndNs_ = std::max(shownEndNs_.value_or(timeNs + duration), timeNs + duration);
    Frame frame;
    frame.bytes = unit.bytes;
    frame.timeNs = timeNs;
    frame.durationNs = duration;
    frame.keyFrame = unit.idr || unit.intraOnly;
    frames_(frame);
}

// A picture with its own stamp is shown then. One without is placed by its
// picture order count (type 0) against the last stamped picture since the
// IDR picture, a frame lasting two counts as x264 and most encoders count;
// an IDR picture without a stamp follows the pictures shown so far; where
// no order count tells (types 1 and 2: shown in decoding order), a picture
// follows the one decoded before.
std::int64_t H264Framer::timeOf(const AccessUnit& unit, std::int64_t duration) {
    const std::optional<std::int64_t> order = pictureOrder(unit);
    if (unit.idr) {
        orderZeroNs_.reset();
    }
    std::int64_t timeNs = 0;
    if (unit.pts) {
        timeNs = clock_.timeNs(*unit.pts);
    } else if (order && orderZeroNs_) {
        timeNs = *orderZeroNs_ + *order * duration / 2;
    } else if (unit.idr && shownEndNs_) {
        timeNs = *shownEndNs_;
    } else {
        timeNs = *nextTimeNs_;
    }
    if (order && (unit.pts || !orderZeroNs_)) {
        orderZeroNs_ = timeNs - *order * duration / 2;
    }
    return timeNs;
}

// The picture order count of order type 0 (without the memory management
// operation that resets it); nullopt for the other types.
std::optional<std::int64_t> H264Framer::pictureOrder(const AccessUnit& unit) {
    const auto sequence = sequenceSets_.find(unit.sequenceSet);
    if (sequence == sequenceSets_.end() || !unit.firstSlice->orderLsb) {
        return std::nullopt;
    }
    if (unit.idr) {
        previousOrderMsb_ = 0;
        previousOrderLsb_ = 0;
    }
    const std::int64_t range = std::int64_t{1} << sequence->second.orderLsbBits;
    const std::uint32_t lsb = *unit.firstSlice->orderLsb;
    std::int64_t msb = previousOrderMsb_;
    if (lsb < previousOrderLsb_ && previousOrderLsb_ - lsb >= range / 2) {
        msb += range;
    } else if (lsb > previousOrderLsb_ && lsb - previousOrderLsb_ > range / 2) {
        msb -= range;
    }
    if (unit.reference) {
        previousOrderMsb_ = msb;
        previousOrderLsb_ = lsb;
    }
    return msb + lsb;
}

// A frame lasts two ticks of the timing information; 0 without one.
std::int64_t H264Framer::frameNs(std::uint32_t sequenceSet) const {
    const auto entry = sequenceSets_.find(sequenceSet);
    if (entry == sequenceSets_.end() || entry->second.timeScale == 0) {
        return 0;
    }
    const std::int64_t scale = entry->second.timeScale;
    return (std::int64_t{2'000'000'000} * entry->second.unitsInTick + scale / 2) / scale;
}

// The avcC record: version 1, the first sequence set's profile,
// constraints and level, NAL lengths of 4 bytes, then the sets.
std::vector<std::uint8_t> H264Framer::configurationRecord() const {
    std::vector<std::uint8_t> record = {1, trackSequence_->profile, trackSequence_->constraints,
                                        trackSequence_->level, 0xFF};
    record.push_back(static_cast<std::uint8_t>(0xE0 | sequenceSetBytes_.size()));
    for (const auto& [id, bytes] : sequenceSetBytes_) {
        putBigEndian(record, bytes.size(), 2);
        record.insert(record.end(), bytes.begin(), bytes.end());
    }
    record.push_back(static_cast<std::uint8_t>(pictureSetBytes_.size()));
    for (const auto& [id, bytes] : pictureSetBytes_) {
        putBigEndian(record, bytes.size(), 2);
        record.insert(record.end(), bytes.begin(), bytes.end());
    }
    return record;
}

}  // namespace tarnwick::framing
