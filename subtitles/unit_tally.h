#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::subtitles {

// The units of a stream that something was said of, grouped by what was
// said, so that one warning at the end of the stream tells them all:
// "40 like the one at PTS 0001A8E0 (it ends after 2019 of its 2700 bytes),
// the one at PTS 00ABCDEF (its pictures are too large)". The first few
// groups are named, the units of any others counted.
class UnitTally {
  public:
    void add(std::uint32_t pts, const std::string& what);

    std::size_t units() const { return units_; }
    // The groups in the order in which each first came.
    std::string groups() const;

  private:
    struct Group {
        std::string what;
        std::uint32_t firstPts = 0;
        std::size_t units = 0;
    };
    static constexpr std::size_t kNamedGroups = 3;

    std::vector<Group> groups_;
    std::size_t otherUnits_ = 0;
    std::size_t units_ = 0;
};

}  // namespace tarnwick::subtitles
