#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/demuxed_output.h"
#include "mux/mkvmerge_job.h"
#include "playlist/playlist_model.h"

namespace tarnwick {

class Host;
class OutputGuard;
struct ProgramState;

// What the playlist says of the files a Demux wrote: the title they play,
// for the tracks' languages and names, the default audio track and the
// chapters, and the language of the chapter names.
struct JobTitle {
    Title title;
    std::string chapterLanguage;  // the title set's default language; empty: none given
};

// The title the chosen playlist gives the source: read from the playlist
// file (eXPLfile) when one is chosen and names the source's own clip. A
// playlist that cannot be read is worth a warning, not the end of the command.
std::optional<JobTitle> playlistTitleOfSource(const ProgramState& state, Host& host);

// After a Demux: the mkvmerge job over the files it wrote (<prefix>.mkvmerge.json,
// and <prefix>.chapters.xml when the title has chapters), logged with a
// "Creating" line each. Each track gets its language and name from the title
// (the box's caption without one), its delay against video stream 0 from the
// check pass's first time stamps, and video its frame rate; the title's
// first audio track is the default one. Files that mkvmerge could not take
// (raw subpictures, raw LPCM, an empty file) are left out with a warning
// each. Notes in each DemuxedOutput whether the job lists it.
// Its files are created through `guard`, which knows the command's inputs
// and outputs.
void writeDemuxMkvmergeJob(ProgramState& state, Host& host, const std::string& prefix,
                           const std::optional<JobTitle>& title, OutputGuard& guard);

// What a mkvmerge job says of each of `outputs` (whose files need not
// exist): the kind of track, its language and name from the title (the
// box's caption without one), its delay and frame rate from the check pass,
// and the title's first audio track preferred. One input per output; an
// output no Matroska track is made of is RawSubpictures. The MKV that
// Tarnwick writes itself labels its tracks by the same.
std::vector<MuxInput> muxInputsFor(const ProgramState& state,
                                   const std::vector<DemuxedOutput>& outputs,
                                   const std::optional<JobTitle>& title);

// The files the job of `prefix` writes (the job, the chapters), for the
// checks made before anything is created.
std::vector<std::string> mkvmergeJobFiles(const std::string& prefix);

}  // namespace tarnwick
