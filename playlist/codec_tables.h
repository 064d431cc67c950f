#pragma once

#include <array>
#include <string>

namespace tarnwick {

// A playlist's attribute items are numbered 1 to 8.
inline constexpr int kAttributeItems = 8;

// Codec names by attribute item index, filled while a playlist is scanned.
// They are never cleared: an entry keeps its name, also from an earlier
// playlist, until an item with the same index overwrites it.
struct CodecTables {
    std::array<std::string, kAttributeItems> VideoCodecs;
    std::array<std::string, kAttributeItems> AudioCodecs;
    std::array<std::string, kAttributeItems> SubpictureCodecs;

    bool operator==(const CodecTables&) const = default;
};

// True for the item numbers that have an entry in the tables.
inline bool isAttributeItem(int index) {
    return index >= 1 && index <= kAttributeItems;
}

}  // namespace tarnwick
