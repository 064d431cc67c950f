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

// Names derived from the chosen source and playlist.
struct SourceNames {
    std::string EVOdir;   // folder of the source, with its trailing separator
    std::string EVOname;  // file name of the source, without folder
    std::string EVObase;  // EVOname without its extension; commands may append "_2"
    std::string XPLdir;
    std::string XPLname;
};

// How far the last Read XPL came: the faces decide by it what may follow.
struct XplReadFindings {
    // It opened the playlist file: a read that failed after this may be
    // tried again as it stands.
    bool fileOpened = false;
    // It found the source's title and ticked the boxes of its tracks (also
    // when the title's tree then outgrew its budget).
    bool titleFound = false;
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
    XplReadFindings xplRead;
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

}  // namespace tarnwick
