/*
 * Narrows the tag list to one title element in three passes over lines as readBack shows them:
 * find the name, search back for the title start, then search on for the end tag.
 */
#include "playlist/title_cut.h"

#include "playlist/attributes.h"

namespace tarnwick {

namespace {

// With the blank, so that longer element names that begin alike do not match.
constexpr std::string_view kTitleStart = "<TITLE ";
constexpr std::string_view kTitleEnd = "</TITLE";

std::size_t firstLineHolding(const std::vector<std::string>& tags, const std::string& text) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (readBack(tags[i]).find(text) != std::string_view::npos) {
            return i;
        }
    }
    return tags.size();
}

}  // namespace

bool cutToTitle(std::vector<std::string>& tags, const std::string& evoBase) {
    if (evoBase.empty()) {
        return false;
    }
    const std::size_t found = firstLineHolding(tags, evoBase);
    if (found == tags.size() || found == 0) {
        return false;
    }
    // With no start line above the name, the front stays and the function still returns true.
    for (std::size_t i = found; i-- > 0;) {
        if (containsFolded(readBack(tags[i]), kTitleStart)) {
            tags.erase(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (containsFolded(readBack(tags[i]), kTitleEnd)) {
            // Example: [A, <Title x>, name, </Title>, B] becomes [<Title x>, name, </Title>]; an
            // end tag on the list's first line leaves the tail whole.
            if (i > 0) {
                tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i) + 1, tags.end());
            }
            break;
        }
    }
    return true;
}

}  // namespace tarnwick
