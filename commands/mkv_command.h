#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/mkvmerge_job_step.h"
#include "ps/stream_code.h"

namespace tarnwick {

class Host;
struct ProgramState;

// What a Matroska run writes and from what.
struct MkvChoices {
    // The file to write; empty: the output prefix (as Demux names its
    // files) with ".mkv".
    std::string path;
    // Which streams become tracks, by kind and slot; unset: every stream
    // of the source, also two that share a slot.
    std::function<bool(StreamKind kind, int slot)> takes;
    // The playlist title that the source plays, for the tracks' languages,
    // names and default flags, the file's title and its chapters; unset:
    // the title that the chosen playlist gives the source.
    std::optional<JobTitle> title = std::nullopt;
    // Files the command reads besides its sources (a title's playlist).
    std::vector<std::string> moreInputs = {};
    // Files the caller writes afterwards (the report), checked with the MKV.
    std::vector<std::string> laterOutputs = {};
};

// Choices that take exactly the streams whose boxes are ticked, as the
// window's Demux writes them.
MkvChoices tickedStreams(const ProgramState& state);

// Writes one Matroska file of the source (and the second file of a
// feature) in one pass, as Demux reads it: every stream taken becomes a
// track, labelled as the mkvmerge job labels its files, with the title's
// chapters. The file is refused, before anything is created, when it is a
// file the command reads. A cancel ends the file there, whole and
// playable, and says so. Throws CommandError "Stream write error" when the
// file cannot be written; no file that looks whole is left then. The file
// is listed in ProgramState::filesWritten.
void mkvCommand(ProgramState& state, Host& host, const MkvChoices& choices = {});

// The same over files that play one after another (a title's clips).
void mkvFiles(ProgramState& state, Host& host, const std::vector<std::string>& files,
              const std::string& prefix, const MkvChoices& choices = {});

}  // namespace tarnwick
