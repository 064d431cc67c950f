#include "commands/rebuild_command.h"

#include <memory>
#include <string>

#include "base/file_io.h"
#include "base/host.h"
#include "base/output_guard.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/demux_command.h"
#include "commands/program_state.h"
#include "commands/rebuild_pass.h"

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

    state.buttons.bDemux = false;
    host.showPage(0);
    host.modelChanged();
    state.renumbering.reset();

    host.log("Opening file " + state.names.EVOname);
    host.slog("Opening", kActivityPanel);
    auto source = std::make_unique<InputFile>(state.options.eEVOfile);
    host.log("File size: " + std::to_string(source->size() / 1048576) + " Mbytes.");
    // Another run into the same name is refused before the file is emptied.
    const std::optional<OutputLock> lock = lockOutputs(prefix);
    const std::unique_ptr<OutputFile> output = guard.create(outputName);
    host.log("Creating " + outputName);

    host.slog("Rebuilding " + fileNamePart(source->path()), kActivityPanel);
    Rebuild(state, host, *source, *output);
    if (continueIntoSecondFile(state, continuation, host)) {
        source.reset();
        source = std::make_unique<InputFile>(continuation.secondFile);
        const std::string name = fileNamePart(continuation.secondFile);
        host.log("Continue on " + name);
        host.slog("Rebuilding " + name, kActivityPanel);
        Rebuild(state, host, *source, *output);
    }
    source.reset();
    output->close();

    finishCommand(host);
}

}  // namespace tarnwick
