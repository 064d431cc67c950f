/*
 * Runs the "Read EVO" command. It clears the results of any earlier run, runs the check pass of
 * demux over the source and, when the continuation allows it, over a second file. It then sets
 * every stream box from state.streams and logs the video frame counts. bCheck is switched off at
 * the start and switched back on only when the command reaches its end. slotSuffix and showStreams
 * turn the table's stream codes into box states and captions.
 */
#include "engine/read_evo.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/continuation.h"
#include "engine/demux_pass.h"
#include "engine/file_io.h"
#include "engine/frame_count_report.h"
#include "engine/host.h"
#include "engine/paths.h"
#include "engine/program_state.h"

namespace tarnwick {

namespace {

// The `*` takes the width from digits, and the 0 flag pads with zeros: slot 3 with 2 digits gives
// ".03", and with 1 digit gives ".3".
std::string slotSuffix(int slot, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, ".%0*d", digits, slot);
    return text;
}

// Each box is enabled exactly when its slot holds a stream, ticked when
// enabled, and captioned with the stream's name and slot.
template <std::size_t N, std::size_t M, typename NameOf>
void showStreams(std::array<StreamBox, N>& boxes, const std::array<StreamCode, M>& codes,
                 std::size_t count, int digits, NameOf nameOf) {
    // Only the first count boxes are visited; the caller passes the slot count of that stream
    // kind.
    for (std::size_t slot = 0; slot < count; ++slot) {
        StreamBox& box = boxes[slot];
        box.enabled = codes[slot] > kNoStream;
        box.checked = box.enabled;
        if (box.enabled) {
            // The caption is the stream's name followed by its zero-padded slot, so the same name
            // in two slots still gives two distinct captions.
            box.caption =
                std::string(nameOf(codes[slot])) + slotSuffix(static_cast<int>(slot), digits);
        }
    }
}

}  // namespace

void readEvoCommand(ProgramState& state, Host& host) {
    state.buttons.bCheck = false;
    state.boxes.Resetcbs();
    host.showPage(0);
    // Cleared before the passes so that the counts logged at the end are never those of an earlier
    // run.
    state.streams.FrameCounts = {0, 0};
    state.findings.clear();
    host.modelChanged();

    // The continuation is taken from the state before the first pass runs.
    const Continuation continuation = startContinuation(state);
    host.log("Opening file " + state.names.EVOname);
    {
        auto source = std::make_unique<InputFile>(state.options.eEVOfile);
        host.slog("Reading " + fileNamePart(source->path()) + " ", kActivityPanel);
        // Integer division rounds down to whole MiB: 3,000,000,000 bytes logs as 2861.
        host.log("File size: " + std::to_string(source->size() / 1048576) + " Mbytes.");
        demux(state, host, PassMode::Check, *source);

        if (continueIntoSecondFile(state, continuation)) {
            // The first file is released before the second is opened, so only one source is open
            // at any time.
            source.reset();
            source = std::make_unique<InputFile>(continuation.secondFile);
            host.log("Continue on " + fileNamePart(continuation.secondFile));
            host.slog("Reading " + fileNamePart(source->path()), kActivityPanel);
            demux(state, host, PassMode::Check, *source);
        }
    }

    const StreamTable& table = state.streams;
    // Video slots are captioned with one digit, while audio and subpicture slots use two.
    showStreams(state.boxes.video, table.VideoCodes, kVideoSlots, 1, VideoStreamName);
    showStreams(state.boxes.audio, table.AudioCodes, kAudioSlots, 2, AudioStreamName);
    showStreams(state.boxes.subpicture, table.SubpictureCodes, kSubpictureBoxes, 2,
                SubpictureStreamName);
    cbVideoClick(state);
    host.modelChanged();

    finishCommand(host);
    const auto& counts = table.FrameCounts;
    // 24000/1001 is about 23.976 pictures per second.
    logFrameCounts(host, counts, 24000.0 / 1001.0);
    // Widened to 64 bits so that adding two large counts cannot overflow.
    if (std::int64_t{counts[0]} + counts[1] > 0) {
        host.log("");
    }
    state.buttons.bCheck = true;
    host.modelChanged();
}

}  // namespace tarnwick
