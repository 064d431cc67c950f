#pragma once

#include <string>
#include <vector>

#include "commands/mkv_command.h"

namespace tarnwick {

class Host;
struct ProgramState;
struct TitleSource;

// Read EVO over the title's files, one after another: logs the title and
// its clips, reads each clip as a feature's second file is read, then ticks
// exactly the boxes of the streams that the title lists and its files hold,
// captioned with the playlist's labels ("DD+.6ch.stream.01.en"). A stream
// that any of the files holds counts, not only one of the last file. Boxes of
// streams the title does not list stay enabled but unticked. Throws
// CommandError.
void readTitleCommand(ProgramState& state, Host& host, const TitleSource& source);

// Demux of the whole title, after readTitleCommand: the ticked boxes of the
// title's streams into files named after the first clip and the boxes'
// captions (FEATURE_1.DD+.6ch.stream.01.en.mpa), the clips read in order
// into the same files. With `listedAsTheyAppear`, a stream that the title
// lists and Read EVO did not reach gets its file when it first appears;
// a listed track that no file holds gets none, and a warning says so. The
// files written are left in ProgramState::demuxedOutputs. `laterOutputs`
// are the files the caller writes afterwards (the report), checked with the
// outputs before anything is created.
void demuxTitleCommand(ProgramState& state, Host& host, const TitleSource& source,
                       bool listedAsTheyAppear, const std::vector<std::string>& laterOutputs = {});

// One Matroska file of the whole title, after readTitleCommand: exactly the
// streams the title lists (of those `choices` takes), its clips read in
// order, named after the first clip unless `choices` names the file; the
// title gives the tracks' labels and the chapters.
void mkvTitleCommand(ProgramState& state, Host& host, const TitleSource& source,
                     MkvChoices choices);

}  // namespace tarnwick
