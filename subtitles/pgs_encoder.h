#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "subtitles/display_set.h"

namespace tarnwick::subtitles {

// Turns display sets into a PGS stream as a .sup file holds it: segments,
// each behind "PG", its PTS and a DTS of 0 (32-bit big-endian, 90 kHz).
//
// Every new picture opens an epoch of its own: presentation composition
// (epoch start), window definition, palette definition, object definition
// (split over several segments when large) and end. A picture that stays
// while its colours change gets a palette update (a normal composition with
// the palette update flag, a palette of the next version, end). Where a
// picture goes without another taking its place comes an empty composition
// with the window definition and end. Composition numbers count up by one
// per display set.
//
// Pictures are cut to the video frame and to the pixels that are not fully
// transparent; one that keeps no pixel shows nothing.
class PgsEncoder {
  public:
    using WarningSink = std::function<void(const std::string& warning)>;

    explicit PgsEncoder(VideoSize video, WarningSink warningSink = {});

    // The segments that show `set`, after those that end what is shown when
    // the set starts. Sets come in the order of their start times; one that
    // starts before what was already written starts with it.
    std::vector<std::uint8_t> add(const DisplaySet& set);
    // The segments that end the last set at its stop time.
    std::vector<std::uint8_t> finish();

    VideoSize videoSize() const { return video_; }
    // Display sets written (a clear counts too).
    std::uint32_t displaySetsWritten() const { return displaySets_; }

  private:
    struct Picture {
        int x = 0;
        int y = 0;
        IndexedBitmap bitmap;
        std::vector<PaletteEntry> palette;
        bool forced = false;
    };
    // Columns x1-x2 and rows y1-y2 of a bitmap; empty when x2 < x1.
    struct Box {
        int x1 = 0;
        int x2 = -1;
        int y1 = 0;
        int y2 = -1;
        bool operator==(const Box&) const = default;
    };

    // The smallest box around the set's pixels that are inside the frame
    // and not fully transparent; empty when there are none.
    Box visibleBox(const DisplaySet& set);
    void findIndexBoxes(const DisplaySet& set);
    Picture visiblePart(const DisplaySet& set, const Box& box) const;
    void writeEpochStart(std::vector<std::uint8_t>& out, const Picture& picture, std::int64_t time);
    void writePaletteUpdate(std::vector<std::uint8_t>& out, const Picture& picture,
                            std::int64_t time);
    void writeClear(std::vector<std::uint8_t>& out, std::int64_t time);
    void writeComposition(std::vector<std::uint8_t>& out, std::int64_t time, std::uint8_t state,
                          bool paletteUpdate, const Picture* picture);
    void writeWindow(std::vector<std::uint8_t>& out, std::int64_t time, const Picture& picture);
    void writePalette(std::vector<std::uint8_t>& out, std::int64_t time, const Picture& picture);

    VideoSize video_;
    WarningSink warningSink_;
    // Where each palette index has pixels inside the frame, for the last
    // bitmap seen at its place: a picture whose colours change is not gone
    // over pixel by pixel again.
    std::shared_ptr<const IndexedBitmap> boxedBitmap_;
    int boxedX_ = 0;
    int boxedY_ = 0;
    std::array<Box, 256> indexBoxes_;
    // The picture shown, and the bitmap, place and box that it was cut from.
    std::optional<Picture> shown_;
    std::shared_ptr<const IndexedBitmap> shownBitmap_;
    int shownSetX_ = 0;
    int shownSetY_ = 0;
    Box shownBox_;
    std::optional<std::int64_t> shownUntil_;
    std::int64_t lastTime_ = 0;
    bool started_ = false;
    std::uint16_t compositionNumber_ = 0;
    std::uint8_t paletteVersion_ = 0;
    std::uint32_t displaySets_ = 0;
};

}  // namespace tarnwick::subtitles
