/*
 * Rebuilds MPEG-2 video frames from start-code units. StartCodeUnits splits the payload and calls
 * onUnit for each unit. Nothing is taken before the first valid sequence header. After that,
 * sequence and group headers, picture headers, extensions, slices and user data are gathered into
 * one open frame_. closeFrame ends it when the next picture, group or sequence header begins.
 * closeFrame also skips frames that are damaged or incomplete, and times the rest from the group's
 * base plus temporal_reference. The first sequence header, plus the extensions that follow it
 * before the first picture, become the codec private data. track() answers only once a picture has
 * been seen.
 */
#include "framing/mpeg2_framer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/bit_reader.h"

namespace tarnwick::framing {

namespace {

// Start-code values after the 00 00 01 prefix. Values 0x01 to 0xAF are slices.
constexpr std::uint8_t kPictureCode = 0x00;
constexpr std::uint8_t kLastSliceCode = 0xAF;
constexpr std::uint8_t kUserDataCode = 0xB2;
constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
constexpr std::uint8_t kSequenceErrorCode = 0xB4;
constexpr std::uint8_t kExtensionCode = 0xB5;
constexpr std::uint8_t kSequenceEndCode = 0xB7;
constexpr std::uint8_t kGroupCode = 0xB8;

// Extension ids from the first four bits after an extension start code, and picture-structure and
// picture-coding-type values.
constexpr std::uint32_t kSequenceExtension = 1;
constexpr std::uint32_t kSequenceDisplayExtension = 2;
constexpr std::uint32_t kPictureCodingExtension = 8;

constexpr std::uint32_t kFramePicture = 3;
constexpr std::uint32_t kIPicture = 1;
constexpr std::uint32_t kBPicture = 3;

// The start code, the fields up to the two matrix flags, and the matrices.
constexpr std::size_t kSequenceHeaderBytes = 12;
constexpr std::size_t kMatrixBytes = 64;

struct Rate {
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
};
// By frame_rate_code; 0 and 9 to 15 name no rate.
constexpr std::array<Rate, 16> kFrameRates = {{{0, 0},
                                               {24000, 1001},
                                               {24, 1},
                                               {25, 1},
                                               {30000, 1001},
                                               {30, 1},
                                               {50, 1},
                                               {60000, 1001},
                                               {60, 1}}};

// Skips the four bytes of the start-code prefix and code, leaving the header's fields.
std::span<const std::uint8_t> afterStartCode(const StartCodeUnits::Unit& unit) {
    return unit.bytes.subspan(4);
}

}  // namespace

Mpeg2Framer::Mpeg2Framer(FrameSink frames, WarningSink warnings)
    : frames_(std::move(frames)),
      warnings_(std::move(warnings)),
      units_([this](const StartCodeUnits::Unit& unit) { onUnit(unit); }) {}

void Mpeg2Framer::startPacket(std::optional<std::uint32_t> pts, std::span<const std::uint8_t>) {
    units_.startPacket(pts);
}

void Mpeg2Framer::addPayload(std::span<const std::uint8_t> bytes) {
    units_.add(bytes);
}

void Mpeg2Framer::finish() {
    units_.finish();
    closeFrame();
    // A stream that never showed a sequence header is reported once here instead of per unit.
    if (!sequence_ && (skippedUnits_ > 0 || units_.bytesBeforeFirstUnit() > 0)) {
        warnings_.warn("MPEG-2 video: no sequence header; the stream was skipped");
    }
}

std::optional<matroska::TrackSettings> Mpeg2Framer::track() const {
    if (!trackKnown_) {
        return std::nullopt;
    }
    matroska::TrackSettings track;
    track.codecId = "V_MPEG2";
    track.codecPrivate = codecPrivate_;
    // The default duration is one frame at the sequence rate, with no repeated fields.
    track.defaultDurationNs = frameNs();
    matroska::VideoSettings video;
    video.pixelWidth = sequence_->width;
    video.pixelHeight = sequence_->height;
    // The display aspect ratio on the coded height.
    static constexpr std::array<double, 5> kDisplayRatios = {0, 0, 4.0 / 3, 16.0 / 9, 2.21};
    if (sequence_->aspectCode >= 2 && sequence_->aspectCode <= 4) {
        // Example: a height of 480 with aspect code 3 gives round(480·16/9) = 853. With a coded
        // width of 720, the display becomes 853×480.
        const auto width = static_cast<std::uint32_t>(
            std::lround(sequence_->height * kDisplayRatios[sequence_->aspectCode]));
        if (width != video.pixelWidth) {
            video.displayWidth = width;
            video.displayHeight = video.pixelHeight;
        }
    }
    track.video = video;
    return track;
}

void Mpeg2Framer::onUnit(const StartCodeUnits::Unit& unit) {
    const std::uint8_t code = unit.code();
    // Until a sequence header is parsed, there is no size or rate, so units are only counted.
    if (!sequence_ && code != kSequenceHeaderCode) {
        ++skippedUnits_;
        return;
    }
    if (!unit.whole) {
        markDamaged("MPEG-2 video: an overlong unit; its picture was skipped");
        return;
    }
    if (code == kSequenceHeaderCode) {
        onSequenceHeader(unit);
    } else if (code == kExtensionCode) {
        onExtension(unit);
    } else if (code == kGroupCode) {
        // A group header begins a new frame, but only when the open frame already has a picture.
        // Headers before it stay in the same frame.
        if (frame_ && frame_->hasPicture) {
            closeFrame();
        }
        // The codec private data takes extensions only between the first sequence header and the
        // next group or picture.
        collectingPrivate_ = false;
        ++group_;
        openFrame(unit.offset);
        frame_->group = group_;
        append(unit);
    } else if (code == kPictureCode) {
        onPicture(unit);
    } else if (code <= kLastSliceCode || code == kUserDataCode || code == kSequenceEndCode) {
        if (!frame_) {
            warnings_.warn("MPEG-2 video: data without a picture header skipped");
            return;
        }
        if (code <= kLastSliceCode) {
            // A slice counts only after a picture header in the same frame.
            frame_->hasSlice = frame_->hasPicture;
        }
        append(unit);
    } else {
        markDamaged(code == kSequenceErrorCode
                        ? "MPEG-2 video: a sequence error code; its picture was skipped"
                        : "MPEG-2 video: an unknown start code; its picture was skipped");
    }
}

void Mpeg2Framer::onSequenceHeader(const StartCodeUnits::Unit& unit) {
    if (!parseSequenceHeader(afterStartCode(unit))) {
        // The frame with a picture still ends here, even though the header itself is skipped.
        if (frame_ && frame_->hasPicture) {
            closeFrame();
        }
        warnings_.warn("MPEG-2 video: a damaged sequence header skipped");
        return;
    }
    // A valid sequence header starts the next frame, so the picture before it is emitted first.
    if (frame_ && frame_->hasPicture) {
        closeFrame();
    }
    if (skippedUnits_ > 0 || units_.bytesBeforeFirstUnit() > 0) {
        warnings_.warn("MPEG-2 video: data before the first sequence header skipped");
        skippedUnits_ = 0;
    }
    if (codecPrivate_.empty()) {
        // Example: with no matrices, the private data is the 12 header bytes. An intra matrix
        // makes it 76, and a non-intra matrix makes it 140.
        std::size_t size = kSequenceHeaderBytes;
        // load_intra_quantiser_matrix is the last but one bit of byte 11;
        // load_non_intra_quantiser_matrix follows that matrix.
        if ((unit.bytes[11] & 0x02) != 0) {
            size += kMatrixBytes;
        }
        // With an intra matrix, the non-intra flag is the last bit of byte 75. Without one, it is
        // the last bit of byte 11.
        if (unit.bytes.size() > size - 1 && (unit.bytes[size - 1] & 0x01) != 0) {
            size += kMatrixBytes;
        }
        codecPrivate_.assign(unit.bytes.begin(),
                             unit.bytes.begin() + static_cast<std::ptrdiff_t>(size));
        collectingPrivate_ = true;
    }
    openFrame(unit.offset);
    append(unit);
}

// The sizes, aspect ratio and rate; false for a header too short or with
// a size or rate that is no picture's.
bool Mpeg2Framer::parseSequenceHeader(std::span<const std::uint8_t> data) {
    BitReader bits(data);
    // Starts from the current sequence so that extension values, such as progressive and the rate
    // extensions, carry over to a repeated header.
    Sequence sequence = sequence_.value_or(Sequence{});
    sequence.width = bits.bits(12);   // horizontal_size_value
    sequence.height = bits.bits(12);  // vertical_size_value
    sequence.aspectCode = bits.bits(4);
    sequence.rateCode = bits.bits(4);
    bits.bits(18 + 1 + 10 + 1);  // bit_rate_value, marker, vbv_buffer_size_value, constrained
    const bool intraMatrix = bits.bit() == 1;
    // need is the header size after the start code: 8 bytes plus any matrices. A shorter unit is
    // refused.
    std::size_t need = 8 + (intraMatrix ? kMatrixBytes : 0);
    if (intraMatrix) {
        for (std::size_t n = 0; n < kMatrixBytes; ++n) {
            bits.bits(8);
        }
    }
    need += bits.bit() == 1 ? kMatrixBytes : 0;  // load_non_intra_quantiser_matrix
    if (bits.overrun() || data.size() < need || sequence.width == 0 || sequence.height == 0 ||
        kFrameRates[sequence.rateCode].numerator == 0) {
        return false;
    }
    // The stored width may hold extension bits, so only its low 12 bits are compared.
    if (sequence_ && (sequence_->width & 0xFFF) != sequence.width) {
        warnings_.warn("MPEG-2 video: the picture size changes within the stream");
    }
    sequence_ = sequence;
    return true;
}

void Mpeg2Framer::onExtension(const StartCodeUnits::Unit& unit) {
    const std::span<const std::uint8_t> data = afterStartCode(unit);
    if (!frame_ || data.empty()) {
        warnings_.warn("MPEG-2 video: an extension without its header skipped");
        return;
    }
    BitReader bits(data);
    const std::uint32_t id = bits.bits(4);
    // A sequence extension is read only before the frame's picture. It adds the top bits of size
    // and the rate extension factors.
    if (id == kSequenceExtension && !frame_->hasPicture) {
        bits.bits(8);  // profile_and_level_indication
        const bool progressive = bits.bit() == 1;
        bits.bits(2);  // chroma_format
        const std::uint32_t widthExtension = bits.bits(2);
        const std::uint32_t heightExtension = bits.bits(2);
        bits.bits(12 + 1 + 8 + 1);  // bit_rate_extension, marker, vbv_buffer_size_extension,
                                    // low_delay
        const std::uint32_t rateN = bits.bits(2);
        const std::uint32_t rateD = bits.bits(5);
        if (!bits.overrun()) {
            sequence_->progressive = progressive;
            sequence_->width = (sequence_->width & 0xFFF) | (widthExtension << 12);
            sequence_->height = (sequence_->height & 0xFFF) | (heightExtension << 12);
            sequence_->rateExtensionN = rateN;
            sequence_->rateExtensionD = rateD;
        }
    } else if (id == kPictureCodingExtension && frame_->hasPicture && !frame_->secondField) {
        bits.bits(16 + 2);  // f_code[2][2], intra_dc_precision
        frame_->structure = bits.bits(2);
        frame_->topFieldFirst = bits.bit() == 1;
        bits.bits(5);  // frame_pred_frame_dct ... alternate_scan
        frame_->repeatFirstField = bits.bit() == 1;
        // Structure 0 is reserved and names no picture.
        if (bits.overrun() || frame_->structure == 0) {
            markDamaged("MPEG-2 video: a damaged picture header; the picture was skipped");
        }
    }
    if (collectingPrivate_ && !frame_->hasPicture &&
        (id == kSequenceExtension || id == kSequenceDisplayExtension)) {
        codecPrivate_.insert(codecPrivate_.end(), unit.bytes.begin(), unit.bytes.end());
    }
    append(unit);
}

void Mpeg2Framer::onPicture(const StartCodeUnits::Unit& unit) {
    collectingPrivate_ = false;
    trackKnown_ = true;
    if (frame_ && frame_->hasPicture) {
        // A field picture with no partner yet: this picture header is its second field and joins
        // the same frame.
        if (frame_->structure != kFramePicture && !frame_->secondField) {
            frame_->secondField = true;  // the other field of the same frame
            append(unit);
            return;
        }
        closeFrame();
    }
    openFrame(unit.offset);
    BitReader bits(afterStartCode(unit));
    frame_->temporalReference = bits.bits(10);
    frame_->codingType = bits.bits(3);
    frame_->hasPicture = true;
    // Only coding types 1 to 3 (I, P, B) are accepted.
    if (bits.overrun() || frame_->codingType == 0 || frame_->codingType > kBPicture) {
        markDamaged("MPEG-2 video: a damaged picture header; the picture was skipped");
    }
    append(unit);
}

void Mpeg2Framer::openFrame(std::uint64_t offset) {
    if (!frame_) {
        frame_ = PendingFrame{};
        // Only a newly opened frame takes a time stamp. It is the stamp for the offset of the
        // frame's first unit, usually the group or sequence header.
        frame_->pts = units_.takePts(offset);
        frame_->group = group_;
    }
}

// The open frame is skipped when it closes, with this warning; without
// one the warning goes out now.
void Mpeg2Framer::markDamaged(const std::string& damage) {
    // With no open frame, the warning is sent at once. Otherwise only the first damage of the
    // frame is kept.
    if (!frame_) {
        warnings_.warn(damage);
    } else if (frame_->damage.empty()) {
        frame_->damage = damage;
    }
}

// A frame to be skipped keeps no bytes; nor does one that outgrows any
// real frame, which is skipped.
void Mpeg2Framer::append(const StartCodeUnits::Unit& unit) {
    // Exceeding the size limit marks the frame damaged, and the check below then clears its bytes.
    if (frame_->bytes.size() + unit.bytes.size() > StartCodeUnits::kMaxFrameBytes) {
        markDamaged("MPEG-2 video: an overlong picture skipped");
    }
    if (!frame_->damage.empty()) {
        frame_->bytes.clear();
        return;
    }
    frame_->bytes.insert(frame_->bytes.end(), unit.bytes.begin(), unit.bytes.end());
}

void Mpeg2Framer::closeFrame() {
    if (!frame_) {
        return;
    }
    PendingFrame frame = std::move(*frame_);
    frame_.reset();
    if (!frame.hasPicture) {
        warnings_.warn("MPEG-2 video: headers without a picture skipped");
        return;
    }
    if (!frame.damage.empty()) {
        warnings_.warn(frame.damage);
        return;
    }
    // A frame needs slices, and a field picture also needs its second field.
    if (!frame.hasSlice || (frame.structure != kFramePicture && !frame.secondField)) {
        warnings_.warn("MPEG-2 video: a picture without its slices (or second field) skipped");
        return;
    }
    // A new group starts its base after the previous group's pictures. For example, 12 pictures at
    // 40 ms move the base 480 ms.
    if (timing_ && timing_->group != frame.group) {
        timing_->baseNs += timing_->pictures * frameNs();
        timing_->group = frame.group;
        timing_->pictures = 0;
    }
    const std::int64_t reference = frame.temporalReference;
    if (frame.pts) {
        const std::int64_t timeNs = clock_.timeNs(*frame.pts);
        if (!timing_) {
            timing_ = GroupTiming{frame.group, 0, 0};
        }
        // A stamp re-anchors the group. For example, a picture with temporal_reference 2 stamped
        // at T sets the base to T − 2·frameNs.
        timing_->baseNs = timeNs - reference * frameNs();
    } else if (!timing_) {
        warnings_.warn("MPEG-2 video: pictures before the first time stamp skipped");
        return;
    }
    // Counts the group's pictures by its highest temporal_reference, plus one.
    timing_->pictures = std::max(timing_->pictures, frame.temporalReference + 1);
    const std::int64_t timeNs = timing_->baseNs + reference * frameNs();
    Frame out;
    out.bytes = frame.bytes;
    out.timeNs = timeNs;
    out.durationNs = durationNs(frame);
    out.keyFrame = frame.codingType == kIPicture;
    frames_(out);
}

std::int64_t Mpeg2Framer::frameNs() const {
    const Rate rate = kFrameRates[sequence_->rateCode];
    // The extension fields scale the table rate by (n+1)/(d+1). Both are 0 when no extension was
    // read.
    const std::int64_t numerator = rate.numerator * (sequence_->rateExtensionN + 1);
    const std::int64_t denominator = rate.denominator * (sequence_->rateExtensionD + 1);
    // Rounded to the nearest nanosecond. For example, 30000/1001 gives (1001·10⁹ + 15000) / 30000
    // = 33,366,667.
    return (1'000'000'000 * denominator + numerator / 2) / numerator;
}

// A repeated field makes a picture last half as long again; a progressive
// sequence repeats whole frames instead.
std::int64_t Mpeg2Framer::durationNs(const PendingFrame& frame) const {
    if (!frame.repeatFirstField) {
        return frameNs();
    }
    if (!sequence_->progressive) {
        // In an interlaced sequence, a repeated field adds half a frame. For example, 40 ms
        // becomes 60 ms.
        return frameNs() * 3 / 2;
    }
    // In a progressive sequence, the frame lasts three frame times when top_field_first is also
    // set, and two otherwise.
    return frameNs() * (frame.topFieldFirst ? 3 : 2);
}

}  // namespace tarnwick::framing
