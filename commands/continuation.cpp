/*
 * Decides whether a source named …_1.EVO continues into …_2.EVO. findContinuation derives the
 * candidate flag and the second name, and startContinuation marks the output base when that file
 * exists. continueIntoSecondFile decides after the first pass, warning when the name leads to
 * something other than a regular file.
 */
#include "commands/continuation.h"

#include "base/file_io.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/program_state.h"

namespace tarnwick {

namespace {

const char* kindWords(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            return "a folder";
        case FileKind::Fifo:
            return "a FIFO";
        case FileKind::Socket:
            return "a socket";
        case FileKind::Device:
            return "a device";
        default:
            // Reads in the message as "is not a regular file (of another kind)".
            return "of another kind";
    }
}

}  // namespace

Continuation findContinuation(const ProgramState& state) {
    Continuation continuation;
    if (!state.options.cbContinue) {
        return continuation;
    }
    // Case-sensitive on purpose: feature_1.evo is never followed.
    continuation.candidate = endsWith(state.names.EVOname, "_1.EVO");
    const std::string& source = state.options.eEVOfile;
    if (source.size() >= 5) {
        // The last five characters are replaced: "D:\FEATURE_1.EVO" becomes "D:\FEATURE_2.EVO". A
        // source shorter than five characters leaves secondFile empty.
        continuation.secondFile = source.substr(0, source.size() - 5) + "2.EVO";
    }
    return continuation;
}

bool hasSecondFile(const Continuation& continuation) {
    return continuation.candidate && !continuation.secondFile.empty() &&
           regularFileExists(continuation.secondFile);
}

Continuation startContinuation(ProgramState& state) {
    const Continuation continuation = findContinuation(state);
    if (hasSecondFile(continuation)) {
        state.names.EVObase += "_2";
    }
    return continuation;
}

bool continueIntoSecondFile(const ProgramState& state, const Continuation& continuation,
                            Host& host) {
    if (!state.options.cbContinue || state.CancelRequested || !continuation.candidate ||
        continuation.secondFile.empty()) {
        return false;
    }
    const FileKind kind = fileKindAt(continuation.secondFile);
    if (kind == FileKind::Regular) {
        return true;
    }
    // A missing file ends silently; any other kind is both logged and warned.
    if (kind != FileKind::Missing) {
        const std::string line = fileNamePart(continuation.secondFile) +
                                 " is not a regular file (" + kindWords(kind) + "): not continued.";
        host.log(line);
        host.warn(line);
    }
    return false;
}

}  // namespace tarnwick
