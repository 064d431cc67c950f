#include "framing/vc1_framer.h"

#include <array>
#include <utility>

#include "base/bit_reader.h"
#include "base/byte_order.h"
#include "framing/sample_aspect.h"

namespace tarnwick::framing {

namespace {

constexpr std::uint8_t kEndOfSequenceCode = 0x0A;
constexpr std::uint8_t kSliceCode = 0x0B;
constexpr std::uint8_t kFieldCode = 0x0C;
constexpr std::uint8_t kFrameCode = 0x0D;
constexpr std::uint8_t kEntryPointCode = 0x0E;
constexpr std::uint8_t kSequenceHeaderCode = 0x0F;
constexpr std::uint8_t kSliceUserDataCode = 0x1B;
constexpr std::uint8_t kFrameUserDataCode = 0x1D;
constexpr std::uint8_t kEntryPointUserDataCode = 0x1E;
constexpr std::uint8_t kSequenceUserDataCode = 0x1F;

constexpr std::uint32_t kAdvancedProfile = 3;
constexpr std::uint32_t kExplicitAspectRatio = 15;
// A header's fields lie in its first bytes; the rest need not be read.
constexpr std::size_t kHeaderBytes = 64;

// FRAMERATENR 1 to 7 and FRAMERATEDR 1 and 2.
constexpr std::array<std::int64_t, 8> kRateNumerators = {0,     24000, 25000, 30000,
                                                         50000, 60000, 48000, 72000};
constexpr std::array<std::int64_t, 3> kRateDenominators = {0, 1000, 1001};

// The unit's fields after its start code, without the emulation
// prevention bytes (00 00 03 stands for 00 00).
std::vector<std::uint8_t> fieldBytes(std::span<const std::uint8_t> unit) {
    std::vector<std::uint8_t> out;
    int zeros = 0;
    for (std::size_t n = 4; n < unit.size() && out.size() < kHeaderBytes; ++n) {
        if (zeros >= 2 && unit[n] == 0x03) {
            zeros = 0;
            continue;
        }
        out.push_back(unit[n]);
        zeros = unit[n] == 0 ? zeros + 1 : 0;
    }
    return out;
}

// A picture type by its variable-length code: 0 P, 10 B, 110 I, 1110 BI,
// 1111 skipped.
enum class PictureType { P, B, I, BI, Skipped };

PictureType readPictureType(BitReader& bits) {
    if (bits.bit() == 0) {
        return PictureType::P;
    }
    if (bits.bit() == 0) {
        return PictureType::B;
    }
    if (bits.bit() == 0) {
        return PictureType::I;
    }
    return bits.bit() == 0 ? PictureType::BI : PictureType::Skipped;
}

}  // namespace

Vc1Framer::Vc1Framer(FrameSink frames, WarningSink warnings)
    : frames_(std::move(frames)),
      warnings_(std::move(warnings)),
      units_([this](const StartCodeUnits::Unit& unit) { onUnit(unit); }) {}

void Vc1Framer::startPacket(std::optional<std::uint32_t> pts, std::span<const std::uint8_t>) {
    units_.startPacket(pts);
}

void Vc1Framer::addPayload(std::span<const std::uint8_t> bytes) {
    units_.add(bytes);
}

void Vc1Framer::finish() {
    units_.finish();
    closeFrame();
    while (!held_.empty()) {
        release();
    }
    if (!sequence_ && (skippedUnits_ > 0 || units_.bytesBeforeFirstUnit() > 0)) {
        warnings_.warn("VC-1 video: no sequence header; the stream was skipped");
    }
}

// The private data is a BITMAPINFOHEADER as Video for Windows knows it,
// followed by a 0 byte and the first sequence header and entry point.
std::optional<matroska::TrackSettings> Vc1Framer::track() const {
    if (!trackKnown_) {
        return std::nullopt;
    }
    matroska::TrackSettings track;
    track.codecId = "V_MS/VFW/FOURCC";
    const std::uint32_t extra =
        static_cast<std::uint32_t>(1 + sequenceHeader_.size() + entryPoint_.size());
    std::vector<std::uint8_t>& header = track.codecPrivate;
    putLittleEndian(header, 40 + extra, 4);  // biSize
    putLittleEndian(header, sequence_->width, 4);
    putLittleEndian(header, sequence_->height, 4);
    putLittleEndian(header, 1, 2);   // biPlanes
    putLittleEndian(header, 24, 2);  // biBitCount
    header.insert(header.end(), {'W', 'V', 'C', '1'});
    putLittleEndian(header, sequence_->width * sequence_->height * 3, 4);  // biSizeImage
    putLittleEndian(header, 1, 4);  // biXPelsPerMeter, as mkvmerge writes it
    putLittleEndian(header, 1, 4);  // biYPelsPerMeter
    putLittleEndian(header, 0, 4);  // biClrUsed
    putLittleEndian(header, 0, 4);  // biClrImportant
    header.push_back(0);
    header.insert(header.end(), sequenceHeader_.begin(), sequenceHeader_.end());
    header.insert(header.end(), entryPoint_.begin(), entryPoint_.end());
    track.defaultDurationNs = sequence_->frameNs;
    matroska::VideoSettings video;
    video.pixelWidth = sequence_->width;
    video.pixelHeight = sequence_->height;
    std::uint32_t displayWidth = sequence_->displayWidth;
    std::uint32_t displayHeight = sequence_->displayHeight;
    // A display size that only repeats the coded one says nothing of the
    // samples' shape: then the aspect ratio widens (or narrows) the picture.
    if (displayWidth == video.pixelWidth && displayHeight == video.pixelHeight &&
        sequence_->sampleWidth != sequence_->sampleHeight) {
        displayWidth = static_cast<std::uint32_t>(
            (std::uint64_t{displayWidth} * sequence_->sampleWidth + sequence_->sampleHeight / 2) /
            sequence_->sampleHeight);
    }
    if (displayWidth != video.pixelWidth || displayHeight != video.pixelHeight) {
        video.displayWidth = displayWidth;
        video.displayHeight = displayHeight;
    }
    track.video = video;
    return track;
}

void Vc1Framer::onUnit(const StartCodeUnits::Unit& unit) {
    const std::uint8_t code = unit.code();
    if (!sequence_ && code != kSequenceHeaderCode) {
        ++skippedUnits_;
        return;
    }
    if (!unit.whole) {
        markDamaged("VC-1 video: an overlong unit; its frame was skipped");
        return;
    }
    switch (code) {
        case kSequenceHeaderCode:
            onSequenceHeader(unit);
            return;
        case kEntryPointCode:
        case kEntryPointUserDataCode:
        case kSequenceUserDataCode:
            if (frame_ && frame_->hasPicture) {
                closeFrame();
            }
            openFrame(unit.offset);
            if (code == kEntryPointCode) {
                frame_->entryPoint = true;
                if (entryPoint_.empty()) {
                    entryPoint_.assign(unit.bytes.begin(), unit.bytes.end());
                }
            }
            append(unit);
            return;
        case kFrameCode:
            if (frame_ && frame_->hasPicture) {
                closeFrame();
            }
            openFrame(unit.offset);
            onPictureHeader(fieldBytes(unit.bytes));
            append(unit);
            return;
        case kEndOfSequenceCode:
        case kSliceCode:
        case kFieldCode:
        case kSliceUserDataCode:
        case kSliceUserDataCode + 1:  // field user data
        case kFrameUserDataCode:
            if (!frame_ || !frame_->hasPicture) {
                warnings_.warn("VC-1 video: data without a frame header skipped");
                return;
            }
            append(unit);
            return;
        default:
            markDamaged("VC-1 video: an unknown start code; its frame was skipped");
    }
}

void Vc1Framer::onSequenceHeader(const StartCodeUnits::Unit& unit) {
    const std::vector<std::uint8_t> data = fieldBytes(unit.bytes);
    BitReader bits(data);
    Sequence sequence;
    const std::uint32_t profile = bits.bits(2);
    bits.bits(3 + 2 + 3 + 5 + 1);  // LEVEL ... POSTPROCFLAG
    sequence.width = 2 * (bits.bits(12) + 1);
    sequence.height = 2 * (bits.bits(12) + 1);
    sequence.pulldown = bits.bit() == 1;
    sequence.interlace = bits.bit() == 1;
    sequence.frameCounter = bits.bit() == 1;
    bits.bits(2);  // FINTERPFLAG, reserved
    sequence.psf = bits.bit() == 1;
    sequence.displayWidth = sequence.width;
    sequence.displayHeight = sequence.height;
    if (bits.bit() == 1) {  // DISPLAY_EXT
        sequence.displayWidth = bits.bits(14) + 1;
        sequence.displayHeight = bits.bits(14) + 1;
        if (bits.bit() == 1) {  // ASPECT_RATIO_FLAG
            const std::uint32_t code = bits.bits(4);
            if (code == kExplicitAspectRatio) {
                sequence.sampleWidth = bits.bits(8);
                sequence.sampleHeight = bits.bits(8);
            } else if (code < kVc1SampleAspects && kSampleAspects[code].width != 0) {
                sequence.sampleWidth = kSampleAspects[code].width;
                sequence.sampleHeight = kSampleAspects[code].height;
            }
        }
        if (bits.bit() == 1) {  // FRAMERATE_FLAG
            if (bits.bit() == 1) {
                // FRAMERATEEXP: 32 times the rate, less one.
                const std::int64_t rate32 = std::int64_t{bits.bits(16)} + 1;
                sequence.frameNs = (32'000'000'000 + rate32 / 2) / rate32;
            } else {
                const std::uint32_t nr = bits.bits(8);
                const std::uint32_t dr = bits.bits(4);
                if (nr < kRateNumerators.size() && dr < kRateDenominators.size() && nr != 0 &&
                    dr != 0) {
                    const std::int64_t numerator = kRateNumerators[nr];
                    sequence.frameNs =
                        (kRateDenominators[dr] * 1'000'000'000 + numerator / 2) / numerator;
                }
            }
        }
    }
    if (bits.overrun() || profile != kAdvancedProfile || sequence.sampleWidth == 0 ||
        sequence.sampleHeight == 0) {
        if (frame_ && frame_->hasPicture) {
            closeFrame();
        }
        warnings_.warn("VC-1 video: a damaged sequence header skipped");
        return;
    }
    if (frame_ && frame_->hasPicture) {
        closeFrame();
    }
    if (skippedUnits_ > 0 || units_.bytesBeforeFirstUnit() > 0) {
        warnings_.warn("VC-1 video: data before the first sequence header skipped");
        skippedUnits_ = 0;
    }
    if (sequenceHeader_.empty()) {
        sequenceHeader_.assign(unit.bytes.begin(), unit.bytes.end());
    }
    sequence_ = sequence;
    openFrame(unit.offset);
    append(unit);
}

// The frame's type and how long it is shown, from the first fields of its
// header.
void Vc1Framer::onPictureHeader(std::span<const std::uint8_t> data) {
    frame_->hasPicture = true;
    BitReader bits(data);
    bool fieldPair = false;
    if (sequence_->interlace && bits.bit() == 1) {  // FCM: 0 progressive
        fieldPair = bits.bit() == 1;                // 11 two fields, 10 an interlaced frame
    }
    PictureType type = PictureType::P;
    if (fieldPair) {
        // FPTYPE: the two fields' types; the first one's counts.
        const std::uint32_t fields = bits.bits(3);
        type = fields <= 1 ? PictureType::I : fields <= 3 ? PictureType::P : PictureType::B;
    } else {
        type = readPictureType(bits);
    }
    if (sequence_->frameCounter) {
        bits.bits(8);  // TFCNTR
    }
    std::int64_t fields = 2;
    if (sequence_->pulldown && type != PictureType::Skipped) {
        if (!sequence_->interlace || sequence_->psf) {
            fields = 2 * (bits.bits(2) + 1);  // RPTFRM: frames repeated
        } else {
            bits.bit();            // TFF
            fields += bits.bit();  // RFF
        }
    }
    if (bits.overrun()) {
        markDamaged("VC-1 video: a damaged frame header; the frame was skipped");
    }
    frame_->intra = type == PictureType::I;
    frame_->durationNs = frameNs() * fields / 2;
}

void Vc1Framer::openFrame(std::uint64_t offset) {
    if (!frame_) {
        frame_ = PendingFrame{};
        frame_->pts = units_.takePts(offset);
    }
}

// The open frame is skipped when it closes, with this warning; without
// one the warning goes out now.
void Vc1Framer::markDamaged(const std::string& damage) {
    if (!frame_) {
        warnings_.warn(damage);
    } else if (frame_->damage.empty()) {
        frame_->damage = damage;
    }
}

// A frame to be skipped keeps no bytes; nor does one that outgrows any
// real frame, which is skipped.
void Vc1Framer::append(const StartCodeUnits::Unit& unit) {
    if (frame_->bytes.size() + unit.bytes.size() > StartCodeUnits::kMaxFrameBytes) {
        markDamaged("VC-1 video: an overlong frame skipped");
    }
    if (!frame_->damage.empty()) {
        frame_->bytes.clear();
        return;
    }
    frame_->bytes.insert(frame_->bytes.end(), unit.bytes.begin(), unit.bytes.end());
}

void Vc1Framer::closeFrame() {
    if (!frame_) {
        return;
    }
    PendingFrame frame = std::move(*frame_);
    frame_.reset();
    if (!frame.hasPicture) {
        warnings_.warn("VC-1 video: headers without a frame skipped");
        return;
    }
    if (!frame.damage.empty()) {
        warnings_.warn(frame.damage);
        return;
    }
    // The track's private data needs the entry point, and so do the frames
    // a decoder is to decode.
    if (entryPoint_.empty()) {
        warnings_.warn("VC-1 video: frames before the first entry point skipped");
        return;
    }
    trackKnown_ = true;
    HeldFrame held;
    held.bytes = std::move(frame.bytes);
    held.durationNs = frame.durationNs;
    held.keyFrame = frame.intra || frame.entryPoint;
    if (frame.pts) {
        times_.insert(clock_.timeNs(*frame.pts));
        held.timed = true;
    }
    held_.push_back(std::move(held));
    if (held_.size() > kReorderFrames) {
        release();
    }
}

// The first frame held goes out with the lowest PTS held: its own, or that
// of a frame decoded after it but shown before. An untimed frame takes it
// only when it is due by then; else it follows the frame before.
void Vc1Framer::release() {
    HeldFrame frame = std::move(held_.front());
    held_.pop_front();
    std::int64_t timeNs = 0;
    const bool due =
        !times_.empty() && nextTimeNs_ && *times_.begin() <= *nextTimeNs_ + frame.durationNs / 2;
    if (!times_.empty() && (frame.timed || due)) {
        timeNs = *times_.begin();
        times_.erase(times_.begin());
    } else if (nextTimeNs_) {
        timeNs = *nextTimeNs_;
    } else {
        warnings_.warn("VC-1 video: frames before the first time stamp skipped");
        return;
    }
    nextTimeNs_ = timeNs + frame.durationNs;
    Frame out;
    out.bytes = frame.bytes;
    out.timeNs = timeNs;
    out.durationNs = frame.durationNs;
    out.keyFrame = frame.keyFrame;
    frames_(out);
}

std::int64_t Vc1Framer::frameNs() const {
    return sequence_->frameNs;
}

}  // namespace tarnwick::framing
