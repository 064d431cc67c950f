#pragma once

#include <string>

namespace tarnwick {

// The option controls of the window as plain data. A pass reads them at the
// moment each decision is made, so a face must update them as soon as the
// user changes a control.
struct Options {
    bool cbContinue = true;   // "Continue with second  EVO"
    bool cbFastCheck = true;  // "Fast EVO checking"
    bool cbCountFr = true;    // "Count frames"
    bool cbDetails = true;    // "Detailed info"
    std::string eVideoExt = "mpv";
    std::string eAudioExt = "mpa";
    std::string eSubExt = "sup";
    std::string eWorkdir;  // output folder; empty means the current folder
    // "Files for muxing": outputs get their codec's usual extension, LPCM is
    // written as WAV and subpictures as PGS subtitles.
    bool cbFilesForMuxing = false;
    // Subpictures as PGS subtitles also without the muxing mode.
    bool subtitlesAsPgs = false;
    // "mkvmerge job": Demux also writes a mkvmerge option file (and the
    // chapters) that turns its outputs into one Matroska file.
    bool cbMkvmergeJob = false;
    // "Matroska file": Demux writes one Matroska file of the ticked streams
    // instead of a file per stream.
    bool cbMatroskaFile = false;
    std::string eEVOfile;  // full path of the source
    std::string eXPLfile;  // full path of the playlist
};

}  // namespace tarnwick
