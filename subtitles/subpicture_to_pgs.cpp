/*
 * Turns subpicture units into a PGS stream. Packet payloads go straight to the assembler, and
 * demultiplexed file bytes reach it through the reader. Each whole unit the assembler hands back
 * goes to convertUnit, which decodes it, places its display sets on the stream's time line and
 * passes them to an encoder made from the first kept set. Damaged units, stray bytes and units
 * shown in part are tallied as they come and told once in finish, which must come last so the
 * encoder can write out its final set.
 */
#include "subtitles/subpicture_to_pgs.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/file_io.h"
#include "subtitles/subpicture_decoder.h"

namespace tarnwick::subtitles {
namespace {

// The largest frame of the discs: pictures are cut to it when the video's
// own size is not known (the encoder cuts them to the frame it takes).
constexpr VideoSize kLargestFrame{1920, 1080};

}  // namespace

// The callbacks capture `this`, which is why copying is deleted. assembler_ is declared before
// reader_, so it is already built when reader_ takes it.
SubpictureToPgs::SubpictureToPgs(ByteSink out, WarningSink warnings, PgsConversionOptions options)
    : out_(std::move(out)),
      warnings_(std::move(warnings)),
      options_(std::move(options)),
      assembler_(
          [this](std::span<const std::uint8_t> unit, std::uint32_t pts) { convertUnit(unit, pts); },
          [this](const SkippedPart& skipped) {
              // A skipped part with a unit PTS counts as a skipped unit; bytes outside any unit
              // are only summed.
              if (skipped.unitPts) {
                  skipped_.add(*skipped.unitPts, skipped.reason);
              } else {
                  strayBytes_ += skipped.strayBytes;
              }
          }),
      reader_(assembler_) {
    // An empty sink becomes a no-op, so the warning calls below and the encoder, which takes
    // warnings_, need no check.
    if (!warnings_) {
        warnings_ = [](const std::string&) {};
    }
}

SubpictureToPgs::SubpictureToPgs(OutputFile& out, WarningSink warnings,
                                 PgsConversionOptions options)
    : SubpictureToPgs(
          [&out](std::span<const std::uint8_t> bytes) { out.write(bytes.data(), bytes.size()); },
          std::move(warnings), std::move(options)) {}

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
    // The reader goes first so that units still buffered in it reach the encoder before the
    // encoder finishes.
    reader_.finish();
    if (encoder_) {
        const auto bytes = encoder_->finish();
        if (!bytes.empty()) {
            out_(bytes);
        }
    }
    tellWhatWasSkipped();
}

PgsConversionCounts SubpictureToPgs::counts() const {
    PgsConversionCounts counts = counts_;
    counts.unitsSkipped = static_cast<std::uint32_t>(skipped_.units());
    // Without an encoder no set was ever kept, so none was written.
    counts.displaySetsWritten = encoder_ ? encoder_->displaySetsWritten() : 0;
    return counts;
}

void SubpictureToPgs::convertUnit(std::span<const std::uint8_t> unit, std::uint32_t pts) {
    UnitReport report;
    try {
        report = decodeSubpictureUnit(unit, timeOf(pts), options_.dvdPalette,
                                      options_.videoSize.value_or(kLargestFrame),
                                      [this](DisplaySet&& set) { write(std::move(set)); });
    } catch (const std::bad_alloc&) {
        // A unit's pictures take a few frames' worth at most, which a system
        // short of memory may still refuse: the stream goes on without it.
        report.damage = "no memory was left for its pictures";
    }
    // A damaged unit counts as skipped, not converted.
    if (!report.damage.empty()) {
        skipped_.add(pts, report.damage);
        return;
    }
    if (!report.warnings.empty()) {
        // The unit's warnings are joined as "a; b" into one text, so the unit lands in a single
        // group of shownInPart_.
        std::string what;
        for (const std::string& warning : report.warnings) {
            what += (what.empty() ? "" : "; ") + warning;
        }
        shownInPart_.add(pts, what);
    }
    ++counts_.unitsConverted;
}

// From the origin, times count from the difference of the two 32-bit
// stamps, which may wrap between them; after the first unit, from the
// difference to the unit before.
std::int64_t SubpictureToPgs::timeOf(std::uint32_t pts) {
    if (lastPts_) {
        // The difference is taken as signed 32 bits, so a wrap counts forward: from 0xFFFFFF00 to
        // 0x00000100 adds 512 ticks, and a step back gives a negative difference.
        lastTime_ += static_cast<std::int32_t>(pts - *lastPts_);
    } else if (options_.timeOrigin) {
        // A stamp before the origin gives a negative time, which write then clamps or drops.
        lastTime_ = static_cast<std::int32_t>(pts - *options_.timeOrigin);
    } else {
        // With neither an origin nor fromFirstUnit, the first unit keeps its own stamp as its
        // time.
        lastTime_ = options_.fromFirstUnit ? 0 : std::int64_t{pts};
    }
    lastPts_ = pts;
    return lastTime_;
}

void SubpictureToPgs::write(DisplaySet&& set) {
    // A set that stops at or before zero lies wholly before the origin; a set without a stop is
    // kept.
    if (set.stop && *set.stop <= 0) {
        return;
    }
    set.start = std::max<std::int64_t>(set.start, 0);
    // The encoder is made only from a kept set, so a dropped set never decides the video size.
    if (!encoder_) {
        encoder_.emplace(videoSizeFor(set), warnings_);
    }
    const auto bytes = encoder_->add(set);
    if (!bytes.empty()) {
        out_(bytes);
    }
}

void SubpictureToPgs::tellWhatWasSkipped() {
    const std::string in = options_.name.empty() ? "" : " in " + options_.name;
    // The total is converted plus skipped units, e.g. "3 of 10 subpicture units skipped in name:
    // ...".
    const std::string of =
        " of " + std::to_string(counts_.unitsConverted + skipped_.units()) + " subpicture units";
    if (skipped_.units() > 0) {
        warnings_(std::to_string(skipped_.units()) + of + " skipped" + in + ": " +
                  skipped_.groups());
    }
    if (strayBytes_ > 0) {
        warnings_(std::to_string(strayBytes_) + " subpicture bytes outside any unit skipped" + in);
    }
    if (shownInPart_.units() > 0) {
        warnings_(std::to_string(shownInPart_.units()) + of + " shown in part" + in + ": " +
                  shownInPart_.groups());
    }
}

VideoSize SubpictureToPgs::videoSizeFor(const DisplaySet& set) const {
    if (options_.videoSize) {
        return *options_.videoSize;
    }
    if (set.form == UnitForm::Hd) {
        return {1920, 1080};
    }
    // A set without a bitmap is sized by its position alone. For example, x 20 with width 680 and
    // y 500 with height 60 give right 700 and bottom 560; 560 is too tall for 480 rows, so the
    // frame is 720 x 576.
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
