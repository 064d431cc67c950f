/*
 * Writes PGS segments for display sets and keeps track of what is on screen between calls. add
 * clamps each set's start to the last written time and clears a picture whose stop has passed. It
 * then cuts the set to its visible box and writes a clear, nothing, a palette update or a new
 * epoch. finish clears the last picture if it has a stop. Each writer builds its payload with the
 * big-endian put functions and hands it to putSegment; writeComposition also counts display sets
 * and records the time that add clamps to.
 */
#include "subtitles/pgs_encoder.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

#include "base/text_format.h"
#include "subtitles/pgs_rle.h"

namespace tarnwick::subtitles {
namespace {

namespace segment {
// Segment type codes, written in the byte after the DTS.
inline constexpr std::uint8_t kPalette = 0x14;
inline constexpr std::uint8_t kObject = 0x15;
inline constexpr std::uint8_t kComposition = 0x16;
inline constexpr std::uint8_t kWindow = 0x17;
inline constexpr std::uint8_t kEnd = 0x80;
}  // namespace segment

namespace composition {
// Composition states: kEpochStart brings a fresh window, palette and object, while kNormal changes
// or empties what is shown within the epoch.
inline constexpr std::uint8_t kNormal = 0x00;
inline constexpr std::uint8_t kEpochStart = 0x80;
}  // namespace composition

// Every written picture is object 0 in window 0 with palette 0: each new
// picture opens an epoch of its own, so nothing older is referred to.
constexpr std::uint8_t kObjectId = 0;
constexpr std::uint8_t kWindowId = 0;
constexpr std::uint8_t kPaletteId = 0;
// The frame rate field; players ignore it, and this is what discs carry.
constexpr std::uint8_t kFrameRateCode = 0x10;
constexpr std::uint8_t kForcedOnFlag = 0x40;
// Object segment flags: the first segment carries the length and size, the last ends the data, and
// a single segment can carry both.
constexpr std::uint8_t kFirstInSequence = 0x80;
constexpr std::uint8_t kLastInSequence = 0x40;
// The limits of the 16-bit segment size field and the 24-bit object data length field.
constexpr std::size_t kMaxSegmentPayload = 0xFFFF;
constexpr std::size_t kMaxObjectData = 0xFFFFFF;

// Each writer keeps only the low bits it needs, most significant byte first, so put16 of 0x1234
// writes 12 34.
void put8(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
}
void put16(std::vector<std::uint8_t>& out, unsigned value) {
    put8(out, value >> 8);
    put8(out, value);
}
void put24(std::vector<std::uint8_t>& out, unsigned value) {
    put8(out, value >> 16);
    put16(out, value);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// One segment: "PG", PTS, DTS (0), type, payload size, payload.
void putSegment(std::vector<std::uint8_t>& out, std::uint8_t type, std::int64_t time,
                std::span<const std::uint8_t> payload) {
    put8(out, 'P');
    put8(out, 'G');
    // The PTS field holds the low 32 bits of the time.
    put32(out, static_cast<std::uint32_t>(time));
    put32(out, 0);
    put8(out, type);
    // Every caller keeps its payload within kMaxSegmentPayload; a full 256-entry palette is 2 +
    // 256 * 5 = 1282 bytes.
    put16(out, static_cast<unsigned>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

PgsEncoder::PgsEncoder(VideoSize video, WarningSink warningSink)
    : video_(video), warningSink_(std::move(warningSink)) {}

std::vector<std::uint8_t> PgsEncoder::add(const DisplaySet& set) {
    std::vector<std::uint8_t> out;
    // Once anything is written, times never go back: with lastTime_ at 9000, a set from 8000 to
    // 8500 becomes 9000 to 8500 and is dropped by the next test.
    const std::int64_t start = started_ ? std::max(set.start, lastTime_) : set.start;
    if (set.stop && *set.stop <= start) {
        return out;
    }
    // When the shown picture's stop equals the new start, no clear is written; what follows
    // replaces the picture.
    if (shown_ && shownUntil_ && *shownUntil_ < start) {
        writeClear(out, *shownUntil_);
    }
    const Box box = visibleBox(set);
    if (box.x2 < box.x1) {
        if (shown_) {
            writeClear(out, start);
        }
        return out;
    }
    // A cut from the same bitmap object, place and box needs no new copy, and shown_ keeps its own
    // position.
    if (shown_ && set.bitmap == shownBitmap_ && set.x == shownSetX_ && set.y == shownSetY_ &&
        box == shownBox_ && set.forced == shown_->forced) {
        // The same pixels at the same place.
        if (shown_->palette != set.palette) {
            writePaletteUpdate(out, Picture{shown_->x, shown_->y, {}, set.palette, set.forced},
                               start);
        }
    } else {
        // A different bitmap or place can still yield an equal cut, compared pixel by pixel
        // through IndexedBitmap's ==.
        const Picture picture = visiblePart(set, box);
        const bool samePicture = shown_ && shown_->x == picture.x && shown_->y == picture.y &&
                                 shown_->forced == picture.forced &&
                                 shown_->bitmap == picture.bitmap;
        if (samePicture) {
            if (shown_->palette != picture.palette) {
                writePaletteUpdate(out, picture, start);
            }
        } else {
            writeEpochStart(out, picture, start);
        }
        // Remembered so that the next set from this bitmap at this place skips visiblePart.
        shownBitmap_ = set.bitmap;
        shownSetX_ = set.x;
        shownSetY_ = set.y;
        shownBox_ = box;
    }
    // A set without a stop resets shownUntil_, so its picture stays until something replaces or
    // clears it.
    if (shown_) {
        shownUntil_ = set.stop;
    }
    return out;
}

std::vector<std::uint8_t> PgsEncoder::finish() {
    std::vector<std::uint8_t> out;
    if (shown_ && shownUntil_) {
        writeClear(out, *shownUntil_);
    }
    return out;
}

PgsEncoder::Box PgsEncoder::visibleBox(const DisplaySet& set) {
    Box box;
    if (!set.bitmap) {
        return box;
    }
    // The per-index boxes are found again only for another bitmap object or place, so a change of
    // colours alone reuses them.
    if (set.bitmap != boxedBitmap_ || set.x != boxedX_ || set.y != boxedY_) {
        findIndexBoxes(set);
    }
    // Starts empty (x1 at the width, x2 at -1), so the first index with pixels sets all four sides
    // through min and max.
    box = Box{set.bitmap->width, -1, set.bitmap->height, -1};
    // Transparent indexes and indexes past the palette add nothing: with a 4-entry palette where
    // only entry 0 is transparent, the box surrounds every pixel of values 1 to 3.
    for (std::size_t n = 0; n < set.palette.size() && n < indexBoxes_.size(); ++n) {
        const Box& of = indexBoxes_[n];
        if (set.palette[n].alpha != 0 && of.x1 <= of.x2) {
            box = {std::min(box.x1, of.x1), std::max(box.x2, of.x2), std::min(box.y1, of.y1),
                   std::max(box.y2, of.y2)};
        }
    }
    return box;
}

// Only the part inside the frame counts.
void PgsEncoder::findIndexBoxes(const DisplaySet& set) {
    const IndexedBitmap& bitmap = *set.bitmap;
    // Every index starts empty, so a value absent from the bitmap leaves its box empty.
    indexBoxes_.fill(Box{bitmap.width, -1, bitmap.height, -1});
    // The bitmap columns and rows inside the frame: set.x of -10 with width 100 on a 1920-wide
    // frame gives columns 10 to 99.
    const int left = std::max(0, -set.x);
    const int top = std::max(0, -set.y);
    const int right = std::min(bitmap.width, video_.width - set.x);
    const int bottom = std::min(bitmap.height, video_.height - set.y);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* line =
            bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width;
        for (int x = left; x < right; ++x) {
            // Boxes are in bitmap coordinates, and a uint8_t pixel always indexes the 256-entry
            // array.
            Box& box = indexBoxes_[line[x]];
            box.x1 = std::min(box.x1, x);
            box.x2 = std::max(box.x2, x);
            box.y1 = std::min(box.y1, y);
            box.y2 = std::max(box.y2, y);
        }
    }
    boxedBitmap_ = set.bitmap;
    boxedX_ = set.x;
    boxedY_ = set.y;
}

PgsEncoder::Picture PgsEncoder::visiblePart(const DisplaySet& set, const Box& box) const {
    const IndexedBitmap& bitmap = *set.bitmap;
    Picture picture;
    // The box's offset is added so the cut pixels stay where they were on the frame.
    picture.x = set.x + box.x1;
    picture.y = set.y + box.y1;
    picture.bitmap.width = box.x2 - box.x1 + 1;
    picture.bitmap.height = box.y2 - box.y1 + 1;
    picture.bitmap.pixels.reserve(static_cast<std::size_t>(picture.bitmap.width) *
                                  picture.bitmap.height);
    for (int y = box.y1; y <= box.y2; ++y) {
        const auto row = bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width;
        picture.bitmap.pixels.insert(picture.bitmap.pixels.end(), row + box.x1, row + box.x2 + 1);
    }
    picture.palette = set.palette;
    picture.forced = set.forced;
    return picture;
}

void PgsEncoder::writeEpochStart(std::vector<std::uint8_t>& out, const Picture& picture,
                                 std::int64_t time) {
    const std::vector<std::uint8_t> rle = encodePgsRle(picture.bitmap);
    // The 4 extra bytes are the width and height, which the 24-bit length field counts along with
    // the coded rows.
    if (rle.size() + 4 > kMaxObjectData) {
        if (warningSink_) {
            warningSink_("Picture at PTS " + hex8(static_cast<std::uint32_t>(time)) +
                         " left out: too large for a PGS object");
        }
        // The left-out set still replaces what was shown, so the old picture is cleared at this
        // time.
        if (shown_) {
            writeClear(out, time);
        }
        return;
    }
    paletteVersion_ = 0;
    // Segment order: composition, window, palette, then the object segments and end.
    writeComposition(out, time, composition::kEpochStart, false, &picture);
    writeWindow(out, time, picture);
    writePalette(out, time, picture);

    // The first segment carries the object's data length (width and height
    // included) and size; the rest carry only more of the coded rows.
    std::size_t done = 0;
    bool first = true;
    // The loop always writes at least one segment; for empty data that one segment is marked both
    // first and last.
    do {
        std::vector<std::uint8_t> payload;
        put16(payload, kObjectId);
        put8(payload, 0);  // object version
        // Each segment spends 4 bytes on id, version and flags, and the first spends 7 more:
        // 100000 coded bytes go out as 65524 and then 34476.
        const std::size_t room = kMaxSegmentPayload - (first ? 11 : 4);
        const std::size_t take = std::min(room, rle.size() - done);
        const bool last = done + take == rle.size();
        put8(payload, (first ? kFirstInSequence : 0) | (last ? kLastInSequence : 0));
        if (first) {
            put24(payload, static_cast<unsigned>(rle.size() + 4));
            put16(payload, static_cast<unsigned>(picture.bitmap.width));
            put16(payload, static_cast<unsigned>(picture.bitmap.height));
        }
        payload.insert(payload.end(), rle.begin() + static_cast<std::ptrdiff_t>(done),
                       rle.begin() + static_cast<std::ptrdiff_t>(done + take));
        putSegment(out, segment::kObject, time, payload);
        done += take;
        first = false;
    } while (done < rle.size());

    putSegment(out, segment::kEnd, time, {});
    shown_ = picture;
}

void PgsEncoder::writePaletteUpdate(std::vector<std::uint8_t>& out, const Picture& picture,
                                    std::int64_t time) {
    // Versions count up from the epoch's 0.
    ++paletteVersion_;
    // The window and object stay as they were, so picture.bitmap is not read here.
    writeComposition(out, time, composition::kNormal, true, &picture);
    writePalette(out, time, picture);
    putSegment(out, segment::kEnd, time, {});
    shown_->palette = picture.palette;
}

// Needs shown_, whose window is named again under a composition with no object.
void PgsEncoder::writeClear(std::vector<std::uint8_t>& out, std::int64_t time) {
    writeComposition(out, time, composition::kNormal, false, nullptr);
    writeWindow(out, time, *shown_);
    putSegment(out, segment::kEnd, time, {});
    shown_.reset();
    shownUntil_.reset();
}

void PgsEncoder::writeComposition(std::vector<std::uint8_t>& out, std::int64_t time,
                                  std::uint8_t state, bool paletteUpdate, const Picture* picture) {
    std::vector<std::uint8_t> payload;
    put16(payload, static_cast<unsigned>(video_.width));
    put16(payload, static_cast<unsigned>(video_.height));
    put8(payload, kFrameRateCode);
    put16(payload, compositionNumber_++);
    put8(payload, state);
    put8(payload, paletteUpdate ? 0x80 : 0x00);
    put8(payload, kPaletteId);
    put8(payload, picture ? 1 : 0);
    if (picture) {
        put16(payload, kObjectId);
        put8(payload, kWindowId);
        put8(payload, picture->forced ? kForcedOnFlag : 0);
        put16(payload, static_cast<unsigned>(picture->x));
        put16(payload, static_cast<unsigned>(picture->y));
    }
    putSegment(out, segment::kComposition, time, payload);
    // Every display set opens with exactly one composition, so counting here counts clears too;
    // lastTime_ is what add clamps later starts to.
    ++displaySets_;
    started_ = true;
    lastTime_ = time;
}

void PgsEncoder::writeWindow(std::vector<std::uint8_t>& out, std::int64_t time,
                             const Picture& picture) {
    std::vector<std::uint8_t> payload;
    put8(payload, 1);  // one window
    put8(payload, kWindowId);
    put16(payload, static_cast<unsigned>(picture.x));
    put16(payload, static_cast<unsigned>(picture.y));
    put16(payload, static_cast<unsigned>(picture.bitmap.width));
    put16(payload, static_cast<unsigned>(picture.bitmap.height));
    putSegment(out, segment::kWindow, time, payload);
}

void PgsEncoder::writePalette(std::vector<std::uint8_t>& out, std::int64_t time,
                              const Picture& picture) {
    std::vector<std::uint8_t> payload;
    put8(payload, kPaletteId);
    put8(payload, paletteVersion_);
    for (std::size_t n = 0; n < picture.palette.size() && n < 256; ++n) {
        const PaletteEntry& entry = picture.palette[n];
        // Each entry is written as index, Y, Cr, Cb, alpha, so Cr comes before Cb.
        put8(payload, static_cast<unsigned>(n));
        put8(payload, entry.y);
        put8(payload, entry.cr);
        put8(payload, entry.cb);
        put8(payload, entry.alpha);
    }
    putSegment(out, segment::kPalette, time, payload);
}

}  // namespace tarnwick::subtitles
