#pragma once

#include <string>

#include "ps/slot_table.h"

namespace tarnwick {

// A playlist's attribute items are numbered 1 to 8.
inline constexpr int kAttributeItems = kAttributeSlots.video;

// Codec names by attribute item index, filled while a playlist is scanned.
// They are never cleared: an entry keeps its name, also from an earlier
// playlist, until an item with the same index overwrites it.
struct CodecTables {
    // VideoCodecs, AudioCodecs and SubpictureCodecs: each kind's names by
    // item index - 1.
    SlotTable<std::string, kAttributeSlots> names;

    // The name of the kind's item with index 1 to kAttributeItems.
    std::string& entry(StreamKind kind, int index) { return names.at(kind, index - 1); }
    const std::string& entry(StreamKind kind, int index) const { return names.at(kind, index - 1); }

    bool operator==(const CodecTables&) const = default;
};

// True for the item numbers that have an entry in the tables.
inline bool isAttributeItem(int index) {
    return index >= 1 && index <= kAttributeItems;
}

}  // namespace tarnwick
