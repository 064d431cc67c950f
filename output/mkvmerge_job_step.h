#pragma once

#include <optional>
#include <string>

#include "playlist/playlist_model.h"

namespace tarnwick {

class Host;
struct ProgramState;

// The title the chosen playlist gives the source, for the job's languages,
// names and chapters: read from the playlist file (eXPLfile) when one is
// chosen and names the source's own clip. A playlist that cannot be read is
// worth a warning, not the end of the command.
std::optional<Title> playlistTitleOfSource(const ProgramState& state, Host& host);

// After a Demux: the mkvmerge job over the files it wrote (<prefix>.mkvmerge.json,
// and <prefix>.chapters.xml when the title has chapters), logged with a
// "Creating" line each. Each track gets its language and name from the title
// (the box's caption without one), its delay against video stream 0 from the
// check pass's first time stamps, and video its frame rate. Files a Matroska
// file cannot hold (raw subpictures, raw LPCM) are left out with a warning.
void writeDemuxMkvmergeJob(const ProgramState& state, Host& host, const std::string& prefix,
                           const std::optional<Title>& title);

}  // namespace tarnwick
