#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "subtitles/demuxed_subpicture_reader.h"
#include "subtitles/display_set.h"
#include "subtitles/dvd_palette.h"
#include "subtitles/pgs_encoder.h"
#include "subtitles/subpicture_assembler.h"
#include "subtitles/unit_tally.h"

namespace tarnwick {
class OutputFile;
}

namespace tarnwick::subtitles {

struct PgsConversionOptions {
    // The frame that positions refer to. Without one, the first picture
    // decides: 1920 x 1080 for HD units; for DVD-style units the smallest of
    // 720 x 480, 720 x 576 and 1920 x 1080 that holds it.
    std::optional<VideoSize> videoSize;
    // The colours that 2-bit units pick from.
    DvdPalette dvdPalette = kDefaultDvdPalette;
    // The time stamp that counts as zero in the PGS stream, such as the first
    // PTS of the video the subtitles go with: a muxer starts the demultiplexed
    // video at zero and takes the subtitles' times as they stand. A picture
    // shown before the origin starts at zero; one that ends before it is left
    // out.
    std::optional<std::uint32_t> timeOrigin;
    // Without a time origin: the first unit's PTS counts as zero, as a muxer
    // starts a demultiplexed stream of its own. Without either, the units'
    // own time stamps are kept.
    bool fromFirstUnit = false;
    // What the warnings call the stream (such as its file); may be empty.
    std::string name;
};

struct PgsConversionCounts {
    std::uint32_t unitsConverted = 0;
    std::uint32_t unitsSkipped = 0;
    std::uint32_t displaySetsWritten = 0;
};

// Converts one subpicture stream into a PGS stream (.sup). The subpictures
// come either packet by packet (startPacket, addPayload), as the demux pass
// sees them, or as the bytes of a demultiplexed subpicture file
// (addDemuxedBytes); one converter takes one of the two. Damaged units are
// left out and summed up in a warning when the stream ends.
//
// Each unit's time counts on from the unit before it by the difference of
// their 32-bit time stamps, so that times keep increasing where the
// stamps wrap past zero.
class SubpictureToPgs {
  public:
    using ByteSink = std::function<void(std::span<const std::uint8_t> bytes)>;
    using WarningSink = std::function<void(const std::string& warning)>;

    SubpictureToPgs(ByteSink out, WarningSink warnings, PgsConversionOptions options = {});
    // Writes into `out`; its write errors (CommandError) pass through.
    SubpictureToPgs(OutputFile& out, WarningSink warnings, PgsConversionOptions options = {});
    SubpictureToPgs(const SubpictureToPgs&) = delete;
    SubpictureToPgs& operator=(const SubpictureToPgs&) = delete;

    // A subpicture packet starts; `pts` when its own header carries one.
    void startPacket(std::optional<std::uint32_t> pts);
    // Its payload after the substream id, in pieces of any size.
    void addPayload(std::span<const std::uint8_t> bytes);

    // Bytes of a demultiplexed subpicture file, in pieces of any size.
    void addDemuxedBytes(std::span<const std::uint8_t> bytes);

    // The stream ends: the last picture is taken off at its stop time, and
    // what was skipped is told.
    void finish();

    PgsConversionCounts counts() const;

  private:
    void convertUnit(std::span<const std::uint8_t> unit, std::uint32_t pts);
    // Where a unit's PTS lies on the stream's time line.
    std::int64_t timeOf(std::uint32_t pts);
    void write(DisplaySet&& set);
    VideoSize videoSizeFor(const DisplaySet& set) const;
    void tellWhatWasSkipped();

    ByteSink out_;
    WarningSink warnings_;
    PgsConversionOptions options_;
    SubpictureAssembler assembler_;
    DemuxedSubpictureReader reader_;
    // Made with the first picture, which may decide the video size.
    std::optional<PgsEncoder> encoder_;
    PgsConversionCounts counts_;
    std::optional<std::uint32_t> lastPts_;
    std::int64_t lastTime_ = 0;
    UnitTally skipped_;
    UnitTally shownInPart_;
    std::size_t strayBytes_ = 0;
};

}  // namespace tarnwick::subtitles
