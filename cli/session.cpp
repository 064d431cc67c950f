/*
 * Drives one command-line run as a user would click through the window. A Session copies the
 * arguments into the program state's options, then reads the source or a playlist title. It then
 * runs read, xpl, rebuild, mkv or demux and writes the JSON report last. The report's file is
 * checked against the inputs before any pass, and is handed to demux and mkv as a later output so
 * none of their files takes its name. run turns results and exceptions into an exit status, and a
 * stop signal overrides it with 128 plus the signal.
 */
#include "cli/session.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/output_folder.h"
#include "base/paths.h"
#include "base/utf8_text.h"
#include "cli/console_host.h"
#include "cli/playlist_output.h"
#include "cli/process_setup.h"
#include "cli/report_output.h"
#include "commands/continuation.h"
#include "commands/demux_command.h"
#include "commands/mkv_command.h"
#include "commands/program_state.h"
#include "commands/read_evo.h"
#include "commands/read_xpl.h"
#include "commands/rebuild_command.h"
#include "commands/source_selection.h"
#include "commands/title_commands.h"
#include "commands/title_source.h"
#include "report/json_report.h"

namespace tarnwick::cli {

namespace {

// The "no…" flags are inverted into the window's ticks; extensions, when given, hold video, audio
// and subpicture in that order. EVOadj runs after the source name is set.
void applyOptions(const Arguments& arguments, ProgramState& state) {
    Options& options = state.options;
    options.cbContinue = !arguments.noContinue;
    options.cbFastCheck = !arguments.full;
    options.cbCountFr = !arguments.noCountFrames;
    options.cbDetails = !arguments.noDetails;
    if (arguments.outputFolder) {
        options.eWorkdir = *arguments.outputFolder;
    }
    if (arguments.extensions) {
        options.eVideoExt = (*arguments.extensions)[0];
        options.eAudioExt = (*arguments.extensions)[1];
        options.eSubExt = (*arguments.extensions)[2];
    }
    options.cbFilesForMuxing = arguments.filesForMuxing;
    options.subtitlesAsPgs = arguments.subtitlesAsPgs;
    options.cbMkvmergeJob = arguments.mkvmergeJob;
    options.eEVOfile = arguments.source;
    EVOadj(state);
}

StreamBox& boxFor(ProgramState& state, const BoxName& name) {
    // A family that boxKind does not know falls back to Subpicture.
    return state.boxes.at(boxKind(name.family).value_or(StreamKind::Subpicture), name.slot);
}

// Ticks exactly the listed boxes, as a user would; only boxes that Read EVO
// enabled can be ticked.
void tickOnly(ProgramState& state, const std::vector<BoxName>& names) {
    // All boxes are unticked first, so a box Read EVO ticked stays off unless it is named.
    state.boxes.forEach([](StreamKind, int, StreamBox& box) { box.checked = false; });
    for (const BoxName& name : names) {
        StreamBox& box = boxFor(state, name);
        if (!box.enabled) {
            // Any family other than 'v' and 'a' is called subpicture here.
            const char* kind = name.family == 'v'   ? "video"
                               : name.family == 'a' ? "audio"
                                                    : "subpicture";
            std::string reason = "No " + std::string(kind) + " stream " +
                                 std::to_string(name.slot) + " was found in \"" +
                                 state.options.eEVOfile + "\"";
            // A read stopped early in fast-check mode may have missed the stream, so the message
            // points to --full.
            if (state.CancelRequested && state.options.cbFastCheck) {
                reason += " (its first ~300 MB were read: --full reads all of it)";
            }
            throw CommandError(reason);
        }
        box.checked = true;
    }
}

// Chooses the playlist as the window does: eXPLfile, then XPLadj.
void readXpl(ProgramState& state, Host& host, const std::string& playlist) {
    state.options.eXPLfile = playlist;
    XPLadj(state);
    readXplCommand(state, host);
}

// A run that a signal stopped says so in its exit status, whatever it did.
int stoppedOr(int status) {
    // For example, SIGTERM (15) gives 143 whatever status the command returned.
    return stopSignal != 0 ? stoppedExitStatus(stopSignal) : status;
}

// The files a command may read: the title's clips, or the source and the
// second file of its feature.
std::vector<std::string> inputsOf(const ProgramState& state, const TitleSource* title) {
    // Source first, then the chosen playlist, the title's playlist and its clips; duplicates are
    // kept.
    std::vector<std::string> inputs = {state.options.eEVOfile};
    if (!state.options.eXPLfile.empty()) {
        inputs.push_back(state.options.eXPLfile);
    }
    if (title != nullptr) {
        inputs.push_back(title->playlistPath);
    }
    if (title != nullptr) {
        inputs.insert(inputs.end(), title->files.begin(), title->files.end());
    } else if (const Continuation continuation = findContinuation(state); continuation.candidate) {
        inputs.push_back(continuation.secondFile);
    }
    return inputs;
}

class Session {
  public:
    // When the report goes to standard output, the message log goes to err so it does not mix with
    // the JSON.
    Session(const Arguments& arguments, std::FILE* out, std::FILE* err)
        : arguments_(arguments),
          out_(out),
          err_(err),
          state_(std::make_unique<ProgramState>()),
          host_(reportToOutput() ? err : out, err, progressStyleFor(err, arguments.progress)) {}

    ProgramState& state() { return *state_; }

    int run() {
        try {
            // A CommandError's status also yields to a stop signal; any other exception always
            // gives kExitError.
            return stoppedOr(runCommands());
        } catch (const CommandError& error) {
            return fail(error.what(), stoppedOr(kExitError));
        } catch (const std::exception& error) {
            return fail(error.what(), kExitError);
        }
    }

  private:
    bool reportToOutput() const { return arguments_.json == std::string(kStandardOutput); }

    int fail(const char* message, int status) {
        // The progress line is cleared first, so the message starts on its own line.
        host_.clearProgress();
        std::fprintf(err_, "%s\n", cleanText(message).c_str());
        return status;
    }

    int runCommands() {
        applyOptions(arguments_, *state_);
        if (arguments_.command == "xpl") {
            // xpl reads only the playlist and prints it: no source pass and no report.
            readXpl(*state_, host_, *arguments_.playlist);
            // Cleared so that any errno found after printing comes from the print.
            errno = 0;
            printPlaylist(state_->playlist, arguments_.showTags, arguments_.showTree, out_);
            requireWritten(out_);
            return kExitOk;
        }
        if (arguments_.playlist) {
            // With a playlist, the title's source is found first; the read and the guarded inputs
            // then use the title's clips.
            title_ = findTitleSource(arguments_.source, *arguments_.playlist, arguments_.title);
        }
        const TitleSource* title = title_ ? &*title_ : nullptr;
        if (arguments_.json) {
            // Refused here, before any pass reads the source.
            checkReportFile(*arguments_.json, inputsOf(*state_, title));
        }
        if (title != nullptr) {
            readTitleCommand(*state_, host_, *title);
        } else {
            readEvoCommand(*state_, host_);
        }
        // A stop during the read ends as read does: the report is written, and stoppedOr turns the
        // status into the signal's.
        if (arguments_.command == "read" || stopSignal != 0) {
            report();
            return kExitOk;
        }
        if (arguments_.streams) {
            // Ticking comes after the read, since only boxes the read enabled can be ticked.
            tickOnly(*state_, *arguments_.streams);
        }
        if (arguments_.outputFolder) {
            ensureOutputFolder(*arguments_.outputFolder);
        }
        if (arguments_.command == "rebuild") {
            rebuildCommand(*state_, host_);
            return kExitOk;
        }
        if (arguments_.command == "mkv") {
            return runMkv(title);
        }
        // A read that stopped at the fast-check limit may have missed streams
        // that the demux will meet.
        const bool appearingWritten = !arguments_.streams;
        const bool mayAppear = appearingWritten && state_->CancelRequested;
        // With no --streams and a read stopped at the fast-check limit, mayAppear is true, so the
        // demux runs even with no box ticked.
        if (!state_->boxes.anyChecked() && !mayAppear) {
            return fail("Nothing to demux: no stream is chosen.", kExitError);
        }
        // The report is named with the outputs, and written also when the
        // command fails after its pass (a job that cannot be written): it
        // says what the files hold.
        std::vector<std::string> laterOutputs;
        // Only a report written to a file is an output name; "-" names no file.
        if (arguments_.json && !reportToOutput()) {
            laterOutputs.push_back(*arguments_.json);
        }
        try {
            if (title != nullptr) {
                demuxTitleCommand(*state_, host_, *title, appearingWritten, laterOutputs);
            } else {
                DemuxChoices choices;
                if (appearingWritten) {
                    choices.captionOfAppearing = captionEveryStream;
                }
                choices.laterOutputs = laterOutputs;
                demuxCommand(*state_, host_, choices);
            }
        } catch (const CommandError&) {
            // Once files were created, every name passed the checks.
            if (!state_->demuxedOutputs.empty()) {
                // The report is written after a failure only when outputs exist; the error is then
                // rethrown.
                reportAfterFailure();
            }
            throw;
        }
        report();
        return kExitOk;
    }

    // One Matroska file of the streams: all of them, those --streams names,
    // or those the title lists.
    int runMkv(const TitleSource* title) {
        // With --streams, the choices come from the ticked boxes.
        MkvChoices choices = arguments_.streams ? tickedStreams(*state_) : MkvChoices{};
        if (arguments_.outputFile) {
            choices.path = *arguments_.outputFile;
            const std::string folder = folderPart(choices.path);
            // A bare file name has no folder part, so no folder is created.
            if (!folder.empty()) {
                ensureOutputFolder(folder);
            }
        }
        if (arguments_.json && !reportToOutput()) {
            choices.laterOutputs.push_back(*arguments_.json);
        }
        // A read stopped early still counts as possibly having found streams.
        const bool anyFound = state_->boxes.anyChecked() || state_->CancelRequested;
        if (!anyFound) {
            return fail("Nothing to write: no stream was found.", kExitError);
        }
        if (title != nullptr) {
            mkvTitleCommand(*state_, host_, *title, std::move(choices));
        } else {
            mkvCommand(*state_, host_, choices);
        }
        report();
        return kExitOk;
    }

    // A report that cannot be written after a failure must not hide the
    // failure itself.
    void reportAfterFailure() {
        try {
            report();
        } catch (const CommandError& error) {
            // A failing report becomes a warning, so the command's own error is still the one
            // rethrown.
            host_.warn(error.what());
        }
    }

    // The JSON report, when asked for, of what the commands left.
    void report() {
        if (!arguments_.json) {
            return;
        }
        ReportScope scope;
        scope.command = arguments_.command;
        scope.title = title_ ? &*title_ : nullptr;
        // demuxed is true only for the demux command.
        scope.demuxed = arguments_.command == "demux";
        std::vector<std::string> inputs;
        // Inputs are the files the commands recorded as read, plus the playlist argument; outputs
        // are the files written plus the demuxed ones.
        for (const FileRead& file : state_->filesRead) {
            inputs.push_back(file.path);
        }
        if (arguments_.playlist) {
            inputs.push_back(*arguments_.playlist);
        }
        std::vector<std::string> outputs = state_->filesWritten;
        for (const DemuxedOutput& output : state_->demuxedOutputs) {
            outputs.push_back(output.path);
        }
        host_.clearProgress();
        // Names and labels come from the file system and the playlist: a byte
        // that is no UTF-8 must not lose the report.
        const std::string text = buildReport(*state_, scope)
                                     .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        writeReport(text, *arguments_.json, inputs, outputs, out_);
    }

    const Arguments& arguments_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<ProgramState> state_;
    ConsoleHost host_;
    // Kept on the session so report can name the title after runCommands.
    std::optional<TitleSource> title_;
};

}  // namespace

int runSession(const Arguments& arguments, std::FILE* out, std::FILE* err,
               const std::function<void(ProgramState&)>& prepare) {
    Session session(arguments, out, err);
    if (prepare) {
        // prepare runs before any command, but run's applyOptions then resets the option fields it
        // sets, so prepare's changes to those do not last.
        prepare(session.state());
    }
    return session.run();
}

}  // namespace tarnwick::cli
