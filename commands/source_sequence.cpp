/*
 * Builds the lists of files that a command reads in one pass, and drives that pass over them. The
 * two builders give either a source with its possible second file or a title's clips, each with a
 * goesOn test. runPassOverSequence opens the first file and runs the pass over it. It then opens
 * each later file only while goesOn allows, closing the previous file first.
 */
#include "commands/source_sequence.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "base/file_io.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/program_state.h"

namespace tarnwick {

SourceSequence sourceAndContinuation(const ProgramState& state, const Continuation& continuation,
                                     Host& host) {
    SourceSequence sequence;
    // The source always comes first. The second file is added whenever it is a candidate; whether
    // it exists is left to goesOn.
    sequence.files.push_back(state.options.eEVOfile);
    if (continuation.candidate) {
        sequence.files.push_back(continuation.secondFile);
    }
    // state and host are captured by reference and continuation by value, so the sequence keeps
    // its own copy of the continuation.
    sequence.goesOn = [&state, &host, continuation](std::size_t) {
        return continueIntoSecondFile(state, continuation, host);
    };
    return sequence;
}

SourceSequence clipSequence(const ProgramState& state, std::vector<std::string> files,
                            const char* command) {
    if (files.empty()) {
        throw std::invalid_argument(std::string(command) + " needs a file to read");
    }
    // Each further clip is read only while no cancel was asked; the index is not used.
    return {std::move(files), [&state](std::size_t) { return !state.CancelRequested; }};
}

void runPassOverSequence(ProgramState& state, Host& host, const SourceSequence& sequence,
                         const SequencePass& pass) {
    host.log("Opening file " + pass.openingName);
    if (pass.showOpening) {
        host.activity("Opening");
    }
    // front() needs at least one file, which both builders ensure: one always adds the source, the
    // other throws on an empty list.
    auto source = std::make_unique<InputFile>(sequence.files.front());
    if (pass.recordFilesRead) {
        state.filesRead.push_back({source->path(), source->knownSize()});
    }
    // Whole megabytes of 1048576 bytes, rounded down: a file of 3,000,000 bytes logs as 2.
    host.log("File size: " + std::to_string(source->knownSize() / 1048576) + " Mbytes.");
    if (pass.beforeFirstPass) {
        pass.beforeFirstPass();
    }
    host.activity(pass.activity(fileNamePart(source->path()), 0));
    pass.pass(*source);
    // The loop stops at the first n that goesOn refuses, so no file after it is read either.
    for (std::size_t n = 1; n < sequence.files.size() && sequence.goesOn(n); ++n) {
        // The previous file is closed before the next one opens.
        source.reset();
        source = std::make_unique<InputFile>(sequence.files[n]);
        if (pass.recordFilesRead) {
            state.filesRead.push_back({source->path(), source->knownSize()});
        }
        const std::string name = fileNamePart(sequence.files[n]);
        host.log("Continue on " + name);
        host.activity(pass.activity(name, n));
        pass.pass(*source);
    }
}

}  // namespace tarnwick
