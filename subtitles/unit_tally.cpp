/*
 * Counts the units reported on and groups them by exact text, keeping each group's first PTS and
 * unit count; only the first three texts get a group.
 */
#include "subtitles/unit_tally.h"

#include <algorithm>

#include "base/text_format.h"

namespace tarnwick::subtitles {

void UnitTally::add(std::uint32_t pts, const std::string& what) {
    ++units_;
    const auto group = std::find_if(groups_.begin(), groups_.end(),
                                    [&what](const Group& g) { return g.what == what; });
    if (group != groups_.end()) {
        ++group->units;
    } else if (groups_.size() < kNamedGroups) {
        // A new text when three groups exist is only counted among the other units.
        groups_.push_back({what, pts, 1});
    } else {
        ++otherUnits_;
    }
}

std::string UnitTally::groups() const {
    std::string text;
    for (const Group& group : groups_) {
        text += text.empty() ? "" : ", ";
        // A single unit reads "the one at PTS ..."; four read "4 like the one at PTS ...".
        text += group.units == 1 ? "the one" : std::to_string(group.units) + " like the one";
        text += " at PTS " + hex8(group.firstPts) + " (" + group.what + ")";
    }
    if (otherUnits_ > 0) {
        text += ", " + std::to_string(otherUnits_) + " for other reasons";
    }
    return text;
}

}  // namespace tarnwick::subtitles
