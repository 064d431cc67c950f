// Subpicture units over any bytes, decoded on their own and converted to
// PGS as a demultiplexed file. The first input byte picks how:
//  - even: the rest is one unit, its size field set to its length (so the
//    decoder gets past the header), decoded; every display set must hold a
//    bitmap of its size whose pixels name entries of its palette;
//  - odd: the rest, cut into units at every 0xBD byte (each with its size
//    field set and behind an "SP" record), goes through the converter; the
//    PGS bytes must be whole segments.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "subtitles/subpicture_decoder.h"
#include "subtitles/subpicture_to_pgs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace tarnwick::subtitles;

// Writes the unit's own length into its size field, in the form its first
// two bytes choose.
void setSizeField(Bytes& unit) {
    if (unit.size() >= 10 && unit[0] == 0 && unit[1] == 0) {
        const auto size = static_cast<std::uint32_t>(unit.size());
        for (int n = 0; n < 4; ++n) {
            unit[2 + n] = static_cast<std::uint8_t>(size >> (24 - 8 * n));
        }
    } else if (unit.size() >= 4 && unit.size() <= 0xFFFF && (unit[0] | unit[1]) != 0) {
        unit[0] = static_cast<std::uint8_t>(unit.size() >> 8);
        unit[1] = static_cast<std::uint8_t>(unit.size());
    }
}

void checkSets(const DecodedUnit& decoded) {
    for (const DisplaySet& set : decoded.sets) {
        if (!set.bitmap || set.bitmap->pixels.size() !=
                               static_cast<std::size_t>(set.bitmap->width) * set.bitmap->height) {
            std::abort();
        }
        if (set.palette.size() != 4 && set.palette.size() != 256) {
            std::abort();
        }
        for (const std::uint8_t pixel : set.bitmap->pixels) {
            if (pixel >= set.palette.size()) {
                std::abort();
            }
        }
        if (set.stop && *set.stop <= set.start) {
            std::abort();
        }
    }
}

void checkSegments(const Bytes& sup) {
    std::size_t at = 0;
    while (at < sup.size()) {
        if (sup.size() - at < 13 || sup[at] != 'P' || sup[at + 1] != 'G') {
            std::abort();
        }
        at += 13 + (static_cast<std::size_t>(sup[at + 11]) << 8 | sup[at + 12]);
    }
    if (at != sup.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const Bytes rest(data + 1, data + size);
    if (data[0] % 2 == 0) {
        Bytes unit = rest;
        setSizeField(unit);
        const DecodedUnit decoded = decodeSubpictureUnit(unit, 1000);
        if (!decoded.damage.empty() && !decoded.sets.empty()) {
            std::abort();
        }
        checkSets(decoded);
        return 0;
    }
    Bytes file;
    Bytes unit;
    std::uint32_t pts = 0;
    auto flush = [&] {
        setSizeField(unit);
        const std::uint8_t record[10] = {'S',
                                         'P',
                                         static_cast<std::uint8_t>(pts),
                                         static_cast<std::uint8_t>(pts >> 8),
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0};
        file.insert(file.end(), record, record + 10);
        file.insert(file.end(), unit.begin(), unit.end());
        unit.clear();
        pts += 900;
    };
    for (const std::uint8_t byte : rest) {
        if (byte == 0xBD) {
            flush();
        } else {
            unit.push_back(byte);
        }
    }
    flush();
    Bytes sup;
    std::size_t warnings = 0;
    SubpictureToPgs converter(
        [&](std::span<const std::uint8_t> bytes) {
            sup.insert(sup.end(), bytes.begin(), bytes.end());
        },
        [&](const std::string&) { ++warnings; });
    // In two pieces, cut where the second byte says.
    const std::size_t cut = size > 1 ? data[1] % (file.size() + 1) : 0;
    converter.addDemuxedBytes(std::span(file).first(cut));
    converter.addDemuxedBytes(std::span(file).subspan(cut));
    converter.finish();
    checkSegments(sup);
    return 0;
}
