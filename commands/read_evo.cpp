#include "commands/read_evo.h"

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/demux_pass.h"
#include "commands/frame_count_report.h"
#include "commands/program_state.h"
#include "commands/source_sequence.h"

namespace tarnwick {

namespace {

// Read EVO ticks exactly the boxes of the streams it found.
void tickShown(StreamBoxes& boxes) {
    forEachSlot(kOutputSlots, [&boxes](StreamKind kind, int slot) {
        StreamBox& box = boxes.at(kind, slot);
        box.checked = box.enabled;
    });
}

// Read EVO's work after its start: the check pass over the sequence, then
// the boxes and the summary.
void readSources(ProgramState& state, Host& host, const SourceSequence& sequence) {
    state.filesRead.clear();
    SequencePass pass;
    pass.openingName = fileNamePart(sequence.files.front());
    pass.showOpening = false;
    pass.activity = [](const std::string& name, std::size_t n) {
        return "Reading " + name + (n == 0 ? " " : "");
    };
    pass.pass = [&state, &host](InputFile& file) { demux(state, host, PassMode::Check, file); };
    runPassOverSequence(state, host, sequence, pass);

    const StreamTable& table = state.streams;
    showFoundStreams(state);
    tickShown(state.boxes);
    host.sessionChanged();

    finishCommand(host);
    if (logFrameCounts(host, table.FrameCounts, 24000.0 / 1001.0, table.splitStartCodes)) {
        host.log("");
    }
}

void startReading(ProgramState& state, Host& host) {
    host.workStarted();
    state.boxes.Resetcbs();
    state.streams.clearFrameCounts();
    state.findings.clear();
    host.sessionChanged();
}

}  // namespace

void showFoundStreams(ProgramState& state) {
    state.boxes.Resetcbs();
    const StreamTable& table = state.streams;
    if (!table.filledByPass) {
        return;
    }
    // Each box is enabled exactly when its slot holds a stream, and then
    // captioned with the stream's name and slot.
    forEachSlot(kOutputSlots, [&](StreamKind kind, int slot) {
        StreamBox& box = state.boxes.at(kind, slot);
        const StreamCode code = table.codes.at(kind, slot);
        box.enabled = code > kNoStream;
        if (box.enabled) {
            box.caption = streamCaption(kind, code, slot);
        }
    });
}

void readEvoCommand(ProgramState& state, Host& host) {
    startReading(state, host);
    const Continuation continuation = startContinuation(state);
    readSources(state, host, sourceAndContinuation(state, continuation, host));
}

void readEvoFiles(ProgramState& state, Host& host, const std::vector<std::string>& files) {
    SourceSequence sequence = clipSequence(state, files, "Read EVO");
    startReading(state, host);
    readSources(state, host, sequence);
}

}  // namespace tarnwick
