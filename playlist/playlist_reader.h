#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "playlist/playlist_model.h"

namespace tarnwick {

// Far above any disc's playlist, low enough that the parsed tree of a hostile
// file stays a small fraction of memory.
inline constexpr std::int64_t kPlaylistSizeLimit = std::int64_t{8} << 20;

// Reads a playlist file (VPLST000.XPL) through the file layer, so that it is
// opened as any source is, into plain data. Elements are matched by their
// local name, so a namespace prefix does not matter; attribute names as
// written. Throws CommandError when the file cannot be opened or read, is
// larger than `sizeLimit`, is not well-formed XML (the text names the line),
// or its root element is not a Playlist. Values that make no sense are
// skipped and noted in Playlist::notes.
Playlist readPlaylist(const std::string& path, std::int64_t sizeLimit = kPlaylistSizeLimit);

// The same for a text in memory; `name` stands for the file in error texts.
Playlist parsePlaylist(std::string_view text, const std::string& name);

}  // namespace tarnwick
