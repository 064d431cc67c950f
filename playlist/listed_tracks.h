#pragma once

#include "ps/slot_table.h"

namespace tarnwick {

// Playlists number tracks and streams from 1 to 16.
inline constexpr int kListedTracks = kListedSlots.video;

// The tracks that "Read XPL" has listed, by kind and slot: the first element
// of a title that names a track lists it, later ones add nothing. The marks
// live apart from the stream table, so that the codes of the last pass stay
// for "Demux" and "Rebuild" to find the ticked streams by.
using ListedTracks = SlotTable<bool, kListedSlots>;

}  // namespace tarnwick
