#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framing/framer.h"

namespace tarnwick::framing {

// What a framer skipped in a damaged stream, summed up by kind, so that a
// stream with thousands of bad spots gives one warning per kind of damage.
class DamageTally {
  public:
    // One place of damage of this kind and how many bytes it cost.
    void add(const std::string& kind, std::size_t bytes);
    // "DTS stream: skipped 1200 bytes in 3 places: bytes that are no whole
    // frame", one line per kind, in the order first seen.
    void tell(const std::string& stream, const Framer::WarningSink& warnings) const;
    bool empty() const { return entries_.empty(); }

  private:
    struct Entry {
        std::string kind;
        std::size_t places = 0;
        std::size_t bytes = 0;
    };
    std::vector<Entry> entries_;
};

}  // namespace tarnwick::framing
