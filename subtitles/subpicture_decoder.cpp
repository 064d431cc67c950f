#include "subtitles/subpicture_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/bit_reader.h"
#include "base/text_format.h"
#include "subtitles/subpicture_rle.h"

namespace tarnwick::subtitles {
namespace {

// The commands of a control sequence. Those from 0x83 on belong to the HD
// form and carry 8-bit pictures; a unit may mix them with the others.
namespace command {
inline constexpr std::uint8_t kForcedStart = 0x00;
inline constexpr std::uint8_t kStart = 0x01;
inline constexpr std::uint8_t kStop = 0x02;
inline constexpr std::uint8_t kColours = 0x03;
inline constexpr std::uint8_t kContrast = 0x04;
inline constexpr std::uint8_t kArea = 0x05;
inline constexpr std::uint8_t kFieldOffsets = 0x06;
inline constexpr std::uint8_t kColourChanges = 0x07;
inline constexpr std::uint8_t kHdPalette = 0x83;
inline constexpr std::uint8_t kHdTransparency = 0x84;
inline constexpr std::uint8_t kHdArea = 0x85;
inline constexpr std::uint8_t kHdFieldOffsets = 0x86;
inline constexpr std::uint8_t kEnd = 0xFF;
}  // namespace command

// A delay counts 1024 ticks of the 90 kHz clock.
constexpr int kDelayShift = 10;
// Pixels that a unit may have decoded and shown in all (every set it
// gives is scanned again when written), counted over its whole display
// areas, so that a few hostile bytes cannot keep the conversion busy: a
// 4096 x 4096 area twice, and more the larger the unit (a full HD picture
// in a 20 kB unit may change colours some 50 times).
constexpr std::uint64_t kBasePixelBudget = std::uint64_t{1} << 25;
constexpr std::uint64_t kPixelBudgetPerByte = 1 << 12;
// Pixels of new pictures, each decoded, gone over for its visible part and
// coded anew when written: a 4096 x 4096 area twice, and a little more the
// larger the unit, since a unit shows few pictures of its own (others are
// the same pixels in new colours).
constexpr std::uint64_t kBaseDecodeBudget = std::uint64_t{1} << 25;
constexpr std::uint64_t kDecodeBudgetPerByte = 64;

class Damage : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t n = 0; n < count; ++n) {
        value = (value << 8) | bytes[at + n];
    }
    return value;
}

// The display area, corners included.
struct Area {
    int x1 = 0;
    int x2 = 0;
    int y1 = 0;
    int y2 = 0;
    bool operator==(const Area&) const = default;
};

// Two bytes of four 4-bit entries, the one for pixel value 3 first.
std::array<std::uint8_t, 4> nibblesLastFirst(std::span<const std::uint8_t> bytes) {
    BitReader reader(bytes);
    std::array<std::uint8_t, 4> entries{};
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        *entry = static_cast<std::uint8_t>(reader.bits(4));
    }
    return entries;
}

// Six bytes of four 12-bit corners: x1, x2, y1, y2.
Area areaOf(std::span<const std::uint8_t> bytes) {
    BitReader reader(bytes);
    Area area;
    for (int* corner : {&area.x1, &area.x2, &area.y1, &area.y2}) {
        *corner = static_cast<int>(reader.bits(12));
    }
    return area;
}

// What decides the pixels of a picture; the same key gives the same bitmap.
struct PictureKey {
    Area area;
    PixelDepth depth = PixelDepth::TwoBit;
    std::uint32_t topField = 0;
    std::uint32_t bottomField = 0;
    bool operator==(const PictureKey&) const = default;
};

// Display areas have 12-bit corners: a frame this large cuts nothing.
constexpr VideoSize kWholeArea{4096, 4096};

// Runs a unit's control sequences. Without a sink it only checks: it keeps
// no pixel and gives no set, but meets the same damage at the same command,
// so that a unit it passes decodes whole.
class UnitDecoder {
  public:
    UnitDecoder(std::span<const std::uint8_t> unit, std::int64_t pts, const DvdPalette& dvdPalette,
                VideoSize frame, const DisplaySetSink* sink)
        : unit_(unit), pts_(pts), dvdPalette_(dvdPalette), frame_(frame), sink_(sink) {
        hdPalette_.fill(PaletteEntry{});
        // Without a transparency command every colour is opaque.
        hdAlpha_.fill(255);
    }

    // The warnings; throws Damage.
    std::vector<std::string> run() {
        readHeader();
        std::size_t position = header_.firstSequence;
        for (;;) {
            const std::size_t next = runSequence(position);
            if (next == position) {
                break;
            }
            if (next < sequenceEnd_ || next + sequenceHeaderSize() >= unit_.size()) {
                warn("its control sequence chain breaks off at offset " +
                     hex(static_cast<std::uint32_t>(position), 4));
                break;
            }
            position = next;
        }
        if (showing_) {
            emit(std::move(shown_));
        }
        return std::move(warnings_);
    }

  private:
    std::size_t offsetSize() const { return header_.sequenceHeaderSize() - 2; }
    std::size_t sequenceHeaderSize() const { return header_.sequenceHeaderSize(); }

    void readHeader() {
        if (unit_.size() < 4 || unit_.size() < unitHeaderSize(unit_)) {
            throw Damage("it is shorter than its header");
        }
        header_ = readUnitHeader(unit_);
        if (header_.size != unit_.size()) {
            throw Damage("its size field says " + std::to_string(header_.size) + " bytes, not " +
                         std::to_string(unit_.size()));
        }
        if (header_.firstSequence < header_.headerSize() ||
            header_.firstSequence + sequenceHeaderSize() >= unit_.size()) {
            throw Damage("its control sequences lie outside the unit");
        }
    }

    // Runs the control sequence at `position`; returns the offset of the
    // next one (its own offset for the last one).
    std::size_t runSequence(std::size_t position) {
        const std::int64_t delay = bigEndian(unit_, position, 2);
        const std::size_t next = bigEndian(unit_, position + 2, offsetSize());
        std::size_t at = position + sequenceHeaderSize();
        std::vector<std::uint8_t> startsAndStops;
        // Whether a command changed how a shown picture looks.
        bool changed = false;
        for (bool more = true; more;) {
            if (at >= unit_.size()) {
                throw Damage("a control sequence runs past the end of the unit");
            }
            const std::uint8_t code = unit_[at++];
            switch (code) {
                case command::kForcedStart:
                    changed = changed || !forced_;
                    forced_ = true;
                    startsAndStops.push_back(command::kStart);
                    break;
                case command::kStart:
                case command::kStop:
                    startsAndStops.push_back(code);
                    break;
                case command::kColours: {
                    const auto p = parameters(at, 2);
                    changed = true;
                    colours_ = nibblesLastFirst(p);
                    break;
                }
                case command::kContrast: {
                    const auto p = parameters(at, 2);
                    changed = true;
                    contrast_ = nibblesLastFirst(p);
                    break;
                }
                case command::kArea:
                case command::kHdArea: {
                    const auto p = parameters(at, 6);
                    changed = true;
                    area_ = areaOf(p);
                    depth_ = code == command::kHdArea ? PixelDepth::EightBit : PixelDepth::TwoBit;
                    break;
                }
                case command::kFieldOffsets:
                case command::kHdFieldOffsets: {
                    const std::size_t size = code == command::kHdFieldOffsets ? 4 : 2;
                    const auto p = parameters(at, 2 * size);
                    changed = true;
                    fields_ = {bigEndian(p, 0, size), bigEndian(p, size, size)};
                    break;
                }
                case command::kColourChanges: {
                    // Its first two bytes count its own length, themselves
                    // included. Colour changes inside the picture have no
                    // counterpart in the output; the picture keeps the
                    // colours of the colour command.
                    const auto length = bigEndian(parameters(at, 2), 0, 2);
                    if (length < 2) {
                        throw Damage("its colour change command has a length below 2");
                    }
                    at -= 2;
                    parameters(at, length);
                    warn("colour changes within its picture are left out");
                    break;
                }
                case command::kHdPalette: {
                    const auto p = parameters(at, 768);
                    changed = true;
                    for (std::size_t n = 0; n < 256; ++n) {
                        // Stored as Y, Cr, Cb.
                        hdPalette_[n] = {p[3 * n], p[3 * n + 2], p[3 * n + 1], 255};
                    }
                    haveHdPalette_ = true;
                    break;
                }
                case command::kHdTransparency: {
                    const auto p = parameters(at, 256);
                    changed = true;
                    for (std::size_t n = 0; n < 256; ++n) {
                        hdAlpha_[n] = static_cast<std::uint8_t>(255 - p[n]);
                    }
                    break;
                }
                case command::kEnd:
                    more = false;
                    break;
                default:
                    // Its length is unknown, so nothing after it in this
                    // sequence can be read.
                    warn("unknown command " + hex(code, 2) + " ends a control sequence");
                    more = false;
                    break;
            }
        }
        sequenceEnd_ = at;
        const std::int64_t time = std::max(lastTime_, pts_ + (delay << kDelayShift));
        lastTime_ = time;
        apply(startsAndStops, changed, time);
        return next;
    }

    void warn(std::string text) {
        if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) {
            warnings_.push_back(std::move(text));
        }
    }

    void emit(DisplaySet&& set) {
        if (sink_) {
            (*sink_)(std::move(set));
        }
    }

    // The next `count` parameter bytes of a command.
    std::span<const std::uint8_t> parameters(std::size_t& at, std::size_t count) {
        if (count > unit_.size() - at) {
            throw Damage("a command's parameters run past the end of the unit");
        }
        const auto bytes = unit_.subspan(at, count);
        at += count;
        return bytes;
    }

    // The effect of one control sequence at `time`: its starts and stops in
    // their order, and a new set when a shown picture changed.
    void apply(const std::vector<std::uint8_t>& startsAndStops, bool changed, std::int64_t time) {
        const bool wasShown = showing_;
        for (const std::uint8_t event : startsAndStops) {
            if (event == command::kStop) {
                close(time);
            } else if (!showing_) {
                shown_ = makeSet(time);
                shownPicture_ = pictureSerial_;
                showing_ = true;
            }
        }
        if (changed && wasShown && showing_ && shown_.start < time) {
            DisplaySet now = makeSet(time);
            if (now.x != shown_.x || now.y != shown_.y || pictureSerial_ != shownPicture_ ||
                now.palette != shown_.palette || now.forced != shown_.forced) {
                close(time);
                shown_ = std::move(now);
                shownPicture_ = pictureSerial_;
                showing_ = true;
            }
        }
    }

    void close(std::int64_t time) {
        if (!showing_) {
            return;
        }
        if (time > shown_.start) {
            shown_.stop = time;
            emit(std::move(shown_));
        }
        shown_ = DisplaySet{};
        showing_ = false;
    }

    DisplaySet makeSet(std::int64_t time) {
        if (!area_ || !fields_) {
            throw Damage("it shows a picture before giving its area and pixel data");
        }
        DisplaySet set;
        set.start = time;
        set.x = area_->x1;
        set.y = area_->y1;
        set.bitmap = picture();
        spendPixels(pictureArea_);
        set.forced = forced_;
        set.form = header_.form;
        if (depth_ == PixelDepth::TwoBit) {
            for (std::size_t n = 0; n < 4; ++n) {
                PaletteEntry entry = dvdPalette_[colours_[n]];
                entry.alpha = static_cast<std::uint8_t>(contrast_[n] * 17);
                set.palette.push_back(entry);
            }
        } else {
            if (!haveHdPalette_) {
                throw Damage("its 8-bit picture has no palette");
            }
            for (std::size_t n = 0; n < 256; ++n) {
                PaletteEntry entry = hdPalette_[n];
                entry.alpha = hdAlpha_[n];
                set.palette.push_back(entry);
            }
        }
        return set;
    }

    void spendPixels(std::uint64_t pixels) {
        pixelsSpent_ += pixels;
        if (pixelsSpent_ > kBasePixelBudget + kPixelBudgetPerByte * unit_.size()) {
            throw Damage("its pictures are too large");
        }
    }

    // The picture that the area and field offsets give, cut to the frame;
    // null while only checking.
    std::shared_ptr<const IndexedBitmap> picture() {
        const PictureKey key{*area_, depth_, fields_->first, fields_->second};
        if (pictureSerial_ > 0 && key == pictureKey_) {
            return picture_;
        }
        const Area& area = *area_;
        if (area.x2 < area.x1 || area.y2 < area.y1) {
            throw Damage("its display area is empty");
        }
        if (key.topField >= unit_.size() || key.bottomField >= unit_.size()) {
            throw Damage("its pixel data lies outside the unit");
        }
        const int width = area.x2 - area.x1 + 1;
        const int height = area.y2 - area.y1 + 1;
        // Every coded row takes a byte at least.
        if (static_cast<std::size_t>(height + 1) / 2 > unit_.size() - key.topField ||
            static_cast<std::size_t>(height) / 2 > unit_.size() - key.bottomField) {
            throw Damage("its pixel data runs past the end of the unit");
        }
        pictureArea_ = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        spendPixels(pictureArea_);
        pixelsDecoded_ += pictureArea_;
        if (pixelsDecoded_ > kBaseDecodeBudget + kDecodeBudgetPerByte * unit_.size()) {
            throw Damage("its pictures are too large");
        }
        std::shared_ptr<IndexedBitmap> picture;
        if (sink_) {
            picture = std::make_shared<IndexedBitmap>();
            picture->width = std::clamp(frame_.width - area.x1, 0, width);
            picture->height = std::clamp(frame_.height - area.y1, 0, height);
            picture->pixels.assign(static_cast<std::size_t>(picture->width) *
                                       static_cast<std::size_t>(picture->height),
                                   0);
        }
        if (!decodeSubpictureField(unit_.subspan(key.topField), depth_, 0, width, height,
                                   picture.get()) ||
            !decodeSubpictureField(unit_.subspan(key.bottomField), depth_, 1, width, height,
                                   picture.get())) {
            throw Damage("its pixel data runs past the end of the unit");
        }
        pictureKey_ = key;
        picture_ = std::move(picture);
        ++pictureSerial_;
        return picture_;
    }

    std::span<const std::uint8_t> unit_;
    std::int64_t pts_;
    const DvdPalette& dvdPalette_;
    VideoSize frame_;
    const DisplaySetSink* sink_;
    UnitHeader header_;
    std::vector<std::string> warnings_;

    // What the commands have set so far; it holds until changed, for the
    // rest of the unit. Without colour and contrast commands a 2-bit
    // picture shows its background transparent and the rest opaque.
    std::optional<Area> area_;
    PixelDepth depth_ = PixelDepth::TwoBit;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> fields_;
    std::array<std::uint8_t, 4> colours_ = {0, 1, 2, 3};
    std::array<std::uint8_t, 4> contrast_ = {0, 15, 15, 15};
    std::array<PaletteEntry, 256> hdPalette_;
    std::array<std::uint8_t, 256> hdAlpha_;
    bool haveHdPalette_ = false;
    bool forced_ = false;

    // The set on screen while showing_.
    bool showing_ = false;
    DisplaySet shown_;
    std::int64_t lastTime_ = INT64_MIN;
    std::size_t sequenceEnd_ = 0;
    // The last picture decoded; each new one counts on from 1.
    PictureKey pictureKey_;
    std::shared_ptr<const IndexedBitmap> picture_;
    std::uint64_t pictureArea_ = 0;
    std::uint64_t pictureSerial_ = 0;
    std::uint64_t shownPicture_ = 0;
    std::uint64_t pixelsSpent_ = 0;
    std::uint64_t pixelsDecoded_ = 0;
};

}  // namespace

UnitReport decodeSubpictureUnit(std::span<const std::uint8_t> unit, std::int64_t pts,
                                const DvdPalette& dvdPalette, VideoSize frame,
                                const DisplaySetSink& sink) {
    UnitReport report;
    try {
        report.warnings = UnitDecoder(unit, pts, dvdPalette, frame, nullptr).run();
        UnitDecoder(unit, pts, dvdPalette, frame, &sink).run();
    } catch (const Damage& damage) {
        report.damage = damage.what();
        report.warnings.clear();
    }
    return report;
}

DecodedUnit decodeSubpictureUnit(std::span<const std::uint8_t> unit, std::int64_t pts,
                                 const DvdPalette& dvdPalette) {
    DecodedUnit decoded;
    UnitReport report = decodeSubpictureUnit(
        unit, pts, dvdPalette, kWholeArea,
        [&decoded](DisplaySet&& set) { decoded.sets.push_back(std::move(set)); });
    decoded.damage = std::move(report.damage);
    decoded.warnings = std::move(report.warnings);
    if (!decoded.damage.empty()) {
        decoded.sets.clear();
    }
    return decoded;
}

}  // namespace tarnwick::subtitles
