#include "commands/rebuild_command.h"

#include <memory>
#include <optional>
#include <string>

#include "base/file_io.h"
#include "base/host.h"
#include "base/output_guard.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/demux_command.h"
#include "commands/program_state.h"
#include "commands/rebuild_pass.h"
#include "commands/source_sequence.h"

namespace tarnwick {

void rebuildCommand(ProgramState& state, Host& host) {
    // Unlike "Read EVO" and "Demux", the rebuild marks only its own output
    // name for a feature in two files, never EVObase.
    const Continuation continuation = findContinuation(state);
    std::string prefix = outputPrefix(state);
    if (hasSecondFile(continuation)) {
        prefix += "_2";
    }
    const std::string outputName = prefix + ".rebuilt.EVO";
    OutputGuard guard = guardOfInputs("rebuild", state, continuation);
    guard.checkNames({outputName, outputLockFile(prefix)});

    host.workStarted();
    host.sessionChanged();
    state.renumbering.reset();

    // Taken before the output is emptied: another run into the same name is
    // refused first.
    std::unique_ptr<OutputLock> lock;
    std::unique_ptr<OutputFile> output;
    SequencePass pass;
    pass.openingName = state.names.EVOname;
    pass.recordFilesRead = false;
    pass.activity = [](const std::string& name, std::size_t) { return "Rebuilding " + name; };
    pass.beforeFirstPass = [&]() {
        lock = lockOutputs(prefix);
        output = guard.create(outputName);
        host.log("Creating " + outputName);
    };
    pass.pass = [&state, &host, &output](InputFile& file) { Rebuild(state, host, file, *output); };
    runPassOverSequence(state, host, sourceAndContinuation(state, continuation, host), pass);
    output->close();

    finishCommand(host);
}

}  // namespace tarnwick
