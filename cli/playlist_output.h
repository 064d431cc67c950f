#pragma once

#include <cstdio>

namespace tarnwick {
struct PlaylistView;
}

namespace tarnwick::cli {

// Prints the tag list as the window's memo holds it (one tag per line) and/or
// the tree, each node on its own line indented by two blanks per level; an
// empty line separates the two.
void printPlaylist(const PlaylistView& view, bool tags, bool tree, std::FILE* out);

}  // namespace tarnwick::cli
