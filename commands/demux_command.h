#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/output_guard.h"
#include "commands/mkvmerge_job_step.h"
#include "playlist/playlist_model.h"
#include "ps/output_files.h"
#include "ps/stream_table.h"

namespace tarnwick {

class Host;
struct Continuation;
struct ProgramState;

// The start of every output name: the output folder (eWorkdir, with a
// separator added when it has none) followed by EVObase; EVObase alone, a
// name relative to the current folder, when no folder is set.
std::string outputPrefix(const ProgramState& state);
// The same with another base name in place of EVObase.
std::string outputPrefixFor(const ProgramState& state, const std::string& base);

// The guard of a command's outputs over the files it reads: the source and,
// when it is the first file of a feature, the second file.
OutputGuard guardOfInputs(std::string command, const ProgramState& state,
                          const Continuation& continuation);

// What a Demux run may do beyond the window's Demux.
struct DemuxChoices {
    // A stream that the pass meets without a file (one that a fast Read EVO
    // did not reach) gets one when this gives it a caption; the file is named
    // as the others (prefix + "." + caption + "." + extension), created
    // through the same guard, and its "Creating" line is logged then. nullopt
    // leaves the stream unwritten. Unset: only the ticked boxes get files.
    std::function<std::optional<std::string>(const AppearingStream&)> captionOfAppearing;
    // The playlist title that the files play, for the mkvmerge job's
    // languages, names and chapters; unset: the title that the chosen
    // playlist gives the source.
    std::optional<JobTitle> title = std::nullopt;
    // Files the command reads besides its sources (a title's playlist): no
    // output may be one of them.
    std::vector<std::string> moreInputs = {};
    // Files the caller writes after the Demux (the report): refused with the
    // outputs, before anything is created, when one is an input or another
    // output.
    std::vector<std::string> laterOutputs = {};
    // The captions that captionOfAppearing may give, checked before anything
    // is created: each must make a file name.
    std::vector<std::string> appearingCaptions = {};
};

// For DemuxChoices::captionOfAppearing: every stream, captioned as Read EVO
// captions the streams it finds ("DD+.stream.05").
std::optional<std::string> captionEveryStream(const AppearingStream& stream);

// "Demux": creates one output file per ticked stream box, runs the demux pass
// over the source (and the second file of a feature) and closes everything.
// Refuses, before it creates anything, outputs that are a file it reads or
// each other. Throws CommandError when a file cannot be opened, created or
// written; every file this run opened is closed on every way out. The files
// written are left in ProgramState::demuxedOutputs.
void demuxCommand(ProgramState& state, Host& host, const DemuxChoices& choices = {});

// Demux over files that play one after another (the clips of a title), given
// as full paths, into outputs named `prefix` + "." + caption + "." +
// extension: the first file is opened as the source is, each further one is
// continued into ("Continue on NAME") with the same outputs, as long as no
// pass stopped early. EVObase stays as it is.
void demuxFiles(ProgramState& state, Host& host, const std::vector<std::string>& files,
                const std::string& prefix, const DemuxChoices& choices = {});

}  // namespace tarnwick
