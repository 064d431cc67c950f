/*
 * Gathers damage by kind in a small vector. add counts places and bytes per kind, and tell reports
 * one warning per kind, in the order each kind was first seen.
 */
#include "framing/damage_tally.h"

#include <algorithm>

namespace tarnwick::framing {

void DamageTally::add(const std::string& kind, std::size_t bytes) {
    // A linear search by kind text, since a stream has only a few kinds of damage.
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&kind](const Entry& e) { return e.kind == kind; });
    if (entry == entries_.end()) {
        // New kinds are appended, which preserves the first-seen order that tell reports in.
        entries_.push_back({kind, 0, 0});
        entry = entries_.end() - 1;
    }
    ++entry->places;
    entry->bytes += bytes;
}

void DamageTally::tell(const std::string& stream, const Framer::WarningSink& warnings) const {
    // Without a warning sink nothing is reported; the tally itself is kept.
    if (!warnings) {
        return;
    }
    for (const Entry& entry : entries_) {
        warnings(stream + ": skipped " + std::to_string(entry.bytes) + " bytes in " +
                 std::to_string(entry.places) + (entry.places == 1 ? " place: " : " places: ") +
                 entry.kind);
    }
}

}  // namespace tarnwick::framing
