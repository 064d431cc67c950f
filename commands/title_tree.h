#pragma once

#include <cstddef>
#include <string>

namespace tarnwick {

class Host;
struct ProgramState;

// Shows the title that the cut tag list holds: replaces the tree with the
// nodes "Info", "Video", "Audio", "Subtitle" and "Chapter", logs and lists
// each track once, and enables, ticks and captions the box of every listed
// track with its label (codec, stream number and description). Each track is
// listed once: ListedTracks holds the marks, the stream table is left alone.
// Throws CommandError, keeping the tree it had, when the tag list and the new
// tree together would take more than `budget` bytes of heap.
void showTitle(ProgramState& state, const std::string& playlistName, Host& host,
               std::size_t budget);

}  // namespace tarnwick
