#pragma once

#include <array>

namespace tarnwick {

// Playlists number tracks and streams from 1 to 16.
inline constexpr int kListedTracks = 16;

// The tracks that "Read XPL" has listed, by slot: the first element of a
// title that names a track lists it, later ones add nothing. The marks live
// apart from the stream table, so that the codes of the last pass stay for
// "Demux" and "Rebuild" to find the ticked streams by.
struct ListedTracks {
    std::array<bool, kListedTracks> video{};
    std::array<bool, kListedTracks> audio{};
    std::array<bool, kListedTracks> subpicture{};
};

}  // namespace tarnwick
