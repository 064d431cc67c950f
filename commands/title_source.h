#pragma once

#include <optional>
#include <string>
#include <vector>

#include "playlist/playlist_model.h"
#include "ps/stream_table.h"

namespace tarnwick {

// A title of the disc's playlist and the EVO files that play it: what a
// whole-title Read EVO or Demux reads.
struct TitleSource {
    std::string playlistPath;
    Playlist playlist;
    Title title;
    // The title's clips as full paths, in the title's order. They are looked
    // for in the folder of the source that was given.
    std::vector<std::string> files;
};

// Reads the playlist and takes the title with `number` when one is given,
// else the first title whose clips play the source's own file (FEATURE_1.EVO
// and FEATURE_2.EVO both find the feature). Each clip must be a file that
// can be read, so that no output is made for a title that cannot be read
// whole. Throws CommandError.
TitleSource findTitleSource(const std::string& source, const std::string& playlistPath,
                            std::optional<int> number);

}  // namespace tarnwick
