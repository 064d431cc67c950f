#include "commands/read_evo.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/demux_pass.h"
#include "commands/frame_count_report.h"
#include "commands/program_state.h"

namespace tarnwick {

namespace {

// Read EVO ticks exactly the boxes of the streams it found.
void tickShown(StreamBoxes& boxes) {
    forEachSlot(kOutputSlots, [&boxes](StreamKind kind, int slot) {
        StreamBox& box = boxes.at(kind, slot);
        box.checked = box.enabled;
    });
}

// Read EVO's work after its start: the passes over the first file and each
// one that `nextFile` names after a pass, then the boxes and the summary.
void readSources(ProgramState& state, Host& host, const std::string& first,
                 const std::function<std::optional<std::string>()>& nextFile) {
    state.filesRead.clear();
    host.log("Opening file " + fileNamePart(first));
    {
        auto source = std::make_unique<InputFile>(first);
        host.slog("Reading " + fileNamePart(source->path()) + " ", kActivityPanel);
        state.filesRead.push_back({source->path(), source->size()});
        host.log("File size: " + std::to_string(source->size() / 1048576) + " Mbytes.");
        demux(state, host, PassMode::Check, *source);

        while (const std::optional<std::string> next = nextFile()) {
            source.reset();
            source = std::make_unique<InputFile>(*next);
            state.filesRead.push_back({source->path(), source->size()});
            host.log("Continue on " + fileNamePart(*next));
            host.slog("Reading " + fileNamePart(source->path()), kActivityPanel);
            demux(state, host, PassMode::Check, *source);
        }
    }

    const StreamTable& table = state.streams;
    showFoundStreams(state);
    tickShown(state.boxes);
    cbVideoClick(state);
    host.modelChanged();

    finishCommand(host);
    if (logFrameCounts(host, table.FrameCounts, 24000.0 / 1001.0, table.splitStartCodes)) {
        host.log("");
    }
    state.buttons.bCheck = true;
    host.modelChanged();
}

void startReading(ProgramState& state, Host& host) {
    state.buttons.bCheck = false;
    state.boxes.Resetcbs();
    host.showPage(0);
    state.streams.clearFrameCounts();
    state.findings.clear();
    host.modelChanged();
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
    bool continued = false;
    readSources(state, host, state.options.eEVOfile, [&]() -> std::optional<std::string> {
        if (continued || !continueIntoSecondFile(state, continuation, host)) {
            return std::nullopt;
        }
        continued = true;
        return continuation.secondFile;
    });
}

void readEvoFiles(ProgramState& state, Host& host, const std::vector<std::string>& files) {
    if (files.empty()) {
        throw std::invalid_argument("Read EVO needs a file to read");
    }
    startReading(state, host);
    std::size_t next = 1;
    readSources(state, host, files.front(), [&]() -> std::optional<std::string> {
        if (next >= files.size() || state.CancelRequested) {
            return std::nullopt;
        }
        return files[next++];
    });
}

}  // namespace tarnwick
