/*
 * Decides whether a source named ..._1.EVO goes on into its _2.EVO file, and marks the output base
 * when it does. findContinuation derives the candidate path, and the other functions test whether
 * that file exists.
 */
#include "engine/continuation.h"

#include "engine/file_io.h"
#include "engine/paths.h"
#include "engine/program_state.h"

namespace tarnwick {

Continuation findContinuation(const ProgramState& state) {
    Continuation continuation;
    if (!state.options.cbContinue) {
        return continuation;
    }
    // Case-sensitive on purpose: feature_1.evo is never followed.
    continuation.candidate = endsWith(state.names.EVOname, "_1.EVO");
    const std::string& source = state.options.eEVOfile;
    if (source.size() >= 5) {
        // Drops the last five characters and appends 2.EVO: /d/FEATURE_1.EVO gives
        // /d/FEATURE_2.EVO. A shorter path leaves secondFile empty.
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

bool continueIntoSecondFile(const ProgramState& state, const Continuation& continuation) {
    // Checked again when the first pass ends, so a cancel or a cleared option at that point stops
    // the continuation.
    return state.options.cbContinue && !state.CancelRequested && hasSecondFile(continuation);
}

}  // namespace tarnwick
