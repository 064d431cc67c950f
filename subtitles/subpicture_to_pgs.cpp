#include "subtitles/subpicture_to_pgs.h"

#include <algorithm>

#include <utility>

#include "engine/file_io.h"
#include "subtitles/subpicture_decoder.h"

namespace tarnwick::subtitles {

SubpictureToPgs::SubpictureToPgs(ByteSink out, WarningSink warnings, PgsConversionOptions options)
    : out_(std::move(out)),
      warnings_(std::move(warnings)),
      options_(options),
      assembler_(
          [this](std::span<const std::uint8_t> unit, std::uint32_t pts) { convertUnit(unit, pts); },
          [this](const std::string& warning) { warnings_(warning); }),
      reader_(assembler_) {
    if (!warnings_) {
        warnings_ = [](const std::string&) {};
    }
}

SubpictureToPgs::SubpictureToPgs(OutputFile& out, WarningSink warnings,
                                 PgsConversionOptions options)
    : SubpictureToPgs(
          [&out](std::span<const std::uint8_t> bytes) { out.write(bytes.data(), bytes.size()); },
          std::move(warnings), options) {}

void SubpictureToPgs::startPacket(std::optional<std::uint32_t> pts) {
    assembler_.startPacket(pts);
}

void SubpictureToPgs::addPayload(std::span<const std::uint8_t> bytes) {
    assembler_.addBytes(bytes);
}

void SubpictureToPgs::addDemuxedBytes(std::span<const std::uint8_t> bytes) {
    reader_.addBytes(bytes);
}

void SubpictureToPgs::finish() {
    reader_.finish();
    if (encoder_) {
        const auto bytes = encoder_->finish();
        if (!bytes.empty()) {
            out_(bytes);
        }
    }
}

PgsConversionCounts SubpictureToPgs::counts() const {
    PgsConversionCounts counts = counts_;
    counts.unitsSkipped += static_cast<std::uint32_t>(assembler_.unitsSkipped());
    counts.displaySetsWritten = encoder_ ? encoder_->displaySetsWritten() : 0;
    return counts;
}

void SubpictureToPgs::convertUnit(std::span<const std::uint8_t> unit, std::uint32_t pts) {
    const DecodedUnit decoded = decodeSubpictureUnit(unit, pts, options_.dvdPalette);
    if (!decoded.damage.empty()) {
        warnings_("Subpicture unit at PTS " + ptsText(pts) + " skipped: " + decoded.damage);
        ++counts_.unitsSkipped;
        return;
    }
    for (const std::string& warning : decoded.warnings) {
        warnings_("Subpicture unit at PTS " + ptsText(pts) + ": " + warning);
    }
    ++counts_.unitsConverted;
    for (DisplaySet set : decoded.sets) {
        if (options_.timeOrigin && !fromOrigin(set, pts)) {
            continue;
        }
        if (!encoder_) {
            encoder_.emplace(videoSizeFor(set), warnings_);
        }
        const auto bytes = encoder_->add(set);
        if (!bytes.empty()) {
            out_(bytes);
        }
    }
}

// The unit's times count from its PTS; from the origin they count from the
// difference of the two 32-bit stamps, which may wrap between them.
bool SubpictureToPgs::fromOrigin(DisplaySet& set, std::uint32_t pts) const {
    const auto shift =
        static_cast<std::int64_t>(static_cast<std::int32_t>(pts - *options_.timeOrigin)) -
        static_cast<std::int64_t>(pts);
    set.start += shift;
    if (set.stop) {
        *set.stop += shift;
        if (*set.stop <= 0) {
            return false;
        }
    }
    set.start = std::max<std::int64_t>(set.start, 0);
    return true;
}

VideoSize SubpictureToPgs::videoSizeFor(const DisplaySet& set) const {
    if (options_.videoSize) {
        return *options_.videoSize;
    }
    if (set.form == UnitForm::Hd) {
        return {1920, 1080};
    }
    const int right = set.x + (set.bitmap ? set.bitmap->width : 0);
    const int bottom = set.y + (set.bitmap ? set.bitmap->height : 0);
    for (const VideoSize size : {VideoSize{720, 480}, VideoSize{720, 576}}) {
        if (right <= size.width && bottom <= size.height) {
            return size;
        }
    }
    return {1920, 1080};
}

}  // namespace tarnwick::subtitles
