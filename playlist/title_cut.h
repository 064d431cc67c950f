#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// After the scan, each tag line is read back with at most this many
// characters.
inline constexpr std::size_t kLineReadBack = 4096;

// A tag line as the steps after the scan see it.
inline std::string_view readBack(const std::string& line) {
    return std::string_view(line).substr(0, kLineReadBack);
}

// Cuts the tag list down to the title element that mentions `evoBase`: from
// the nearest "<Title " line above the first line that holds the name (case
// as written) to the first "</Title" line after it. Returns false, leaving the
// list whole, when no line holds the name, when only the first line does, or
// when the name is empty.
bool cutToTitle(std::vector<std::string>& tags, const std::string& evoBase);

}  // namespace tarnwick
