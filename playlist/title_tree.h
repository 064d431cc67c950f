#pragma once

#include <string>

namespace tarnwick {

class Host;
struct ProgramState;

// Shows the title that the cut tag list holds: replaces the tree with the
// nodes "Info", "Video", "Audio", "Subtitle" and "Chapter", logs and lists
// each track once, and enables, ticks and captions the box of every listed
// track with its label (codec, stream number and description). Each track is
// listed once: ListedTracks holds the marks, the stream table is left alone.
void showTitle(ProgramState& state, const std::string& playlistName, Host& host);

}  // namespace tarnwick
