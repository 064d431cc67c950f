#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_findings.h"
#include "commands/demuxed_output.h"
#include "commands/options.h"
#include "commands/renumber_state.h"
#include "commands/stream_boxes.h"
#include "playlist/codec_tables.h"
#include "playlist/listed_tracks.h"
#include "playlist/playlist_view.h"
#include "ps/stream_table.h"

namespace tarnwick {

// Blocks of the source are read into one buffer of this size. Larger reads
// (1 MiB, 4 MiB) and a thread that reads the next block while this one is
// parsed were measured no faster: a block of this size is still in the
// processor's cache when the parser reaches it.
inline constexpr std::size_t kReadBufferSize = 262144;

// The check pass stops after the block that takes it past this many bytes
// when "Fast EVO checking" is ticked.
inline constexpr std::int64_t kFastCheckLimit = 300000000;

// Which command buttons the window offers. Commands switch their own button
// off while they run; a face may switch more off for the duration.
struct CommandButtons {
    bool bCheck = false;    // "Read EVO"
    bool bReadXPL = false;  // "Read XPL"
    bool bDemux = false;    // "Demux"
    bool bRebuild = true;   // "Rebuild"
    bool bCancel = false;   // "Cancel": on exactly while a pass runs
};

// Names derived from the chosen source and playlist.
struct SourceNames {
    std::string EVOdir;   // folder of the source, with its trailing separator
    std::string EVOname;  // file name of the source, without folder
    std::string EVObase;  // EVOname without its extension; commands may append "_2"
    std::string XPLdir;
    std::string XPLname;
};

// A source file that a command read, with its size when it was opened.
struct FileRead {
    std::string path;
    std::int64_t size = 0;
};

// Everything a command works on, kept in one object so that a command gets it
// by reference and a test can make a fresh one.
struct ProgramState {
    StreamTable streams;
    // What the check passes of the last Read EVO learnt of each stream.
    PassFindings findings;
    // The files the last Demux wrote, in the order it created them.
    std::vector<DemuxedOutput> demuxedOutputs;
    // The other files it wrote: the mkvmerge job and its chapters.
    std::vector<std::string> filesWritten;
    std::vector<std::uint8_t> ReadBuffer = std::vector<std::uint8_t>(kReadBufferSize);
    bool CancelRequested = false;
    // Whether a stop must be confirmed: true while the running (or last) pass
    // writes files.
    bool DemuxRunning = false;
    SourceNames names;
    // The files that the last Read EVO or Demux opened, in the order read.
    std::vector<FileRead> filesRead;
    Options options;
    StreamBoxes boxes;
    CommandButtons buttons;
    // The tag list and tree that "Read XPL" shows.
    PlaylistView playlist;
    // The tracks that the last "Read XPL" listed.
    ListedTracks listedTracks;
    // Codec names from the playlists read; they live for the program's run.
    CodecTables codecs;
    // The new stream identifiers of the last (or running) Rebuild.
    RenumberState renumbering;
    // Tests lower this to reach the fast-check stop with small files.
    std::int64_t fastCheckLimit = kFastCheckLimit;
};

// The click handling shared by all 40 stream boxes: "Demux" is on exactly
// while at least one box is ticked. Call it after every change of a tick.
void cbVideoClick(ProgramState& state);

}  // namespace tarnwick
