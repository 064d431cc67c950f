/*
 * Reads a whole source in Check mode through a PackParser and sums payload bytes per stream. A
 * PayloadTally handler adds each chunk's length to the slot of its kind. The stream table is reset
 * first, so only streams found in this pass are listed. Afterwards one line is logged per slot the
 * table filled, giving the stream's name, its slot and its byte count.
 */
#include "cli/scan_command.h"

#include <array>
#include <cstdint>
#include <string>

#include "engine/file_io.h"
#include "engine/pack_parser.h"
#include "engine/text_format.h"

namespace tarnwick::cli {

namespace {

// Adds up the payload bytes per slot of each kind.
class PayloadTally : public ChunkHandler {
  public:
    // Slots outside the array are dropped. MPEG audio is summed with the other audio, and kinds
    // other than video, audio and subpicture are not counted.
    void onChunk(PackParser&, const PayloadChunk& chunk) override {
        auto add = [&](auto& totals, int slot) {
            if (slot >= 0 && slot < static_cast<int>(totals.size())) {
                totals[static_cast<std::size_t>(slot)] += chunk.length;
            }
        };
        switch (chunk.kind) {
            case PayloadKind::Video:
                add(video, chunk.videoSlot);
                break;
            case PayloadKind::Audio:
            case PayloadKind::MpegAudio:
                add(audio, chunk.audioSlot);
                break;
            case PayloadKind::Subpicture:
                add(subpicture, chunk.subpictureSlot);
                break;
            default:
                break;
        }
    }

    std::array<std::int64_t, kVideoSlots> video{};
    std::array<std::int64_t, kAudioSlots> audio{};
    std::array<std::int64_t, kSubpictureSlots> subpicture{};
};

// Slot 3 gives "03" and slot 12 gives "12"; audio and subpicture lines use it, video lines do not.
std::string twoDigits(int slot) {
    return (slot < 10 ? "0" : "") + std::to_string(slot);
}

}  // namespace

void scanSource(ProgramState& state, Host& host, const std::string& path) {
    host.log("Opening file " + path);
    InputFile source(path);
    // Whole mebibytes, rounded down: a 1,572,864-byte file logs "1 Mbytes."
    host.log("File size: " + std::to_string(source.size() / 1048576) + " Mbytes.");

    state.streams.resetForPass();
    PackParser parser(state.streams, PassMode::Check, host, state.options);
    PayloadTally tally;
    while (true) {
        const std::int64_t got = source.read(state.ReadBuffer.data(),
                                             static_cast<std::int64_t>(state.ReadBuffer.size()));
        // The loop ends at the first read returning 0 or less; each shorter read is fed as it is.
        if (got <= 0) {
            break;
        }
        parser.feed(state.ReadBuffer.data(), static_cast<std::int32_t>(got), tally);
    }

    const StreamTable& table = state.streams;
    for (int slot = 0; slot < kVideoSlots; ++slot) {
        // A code below 0 marks an empty slot, which gets no line.
        if (table.VideoCodes[slot] >= 0) {
            host.log(std::string(VideoStreamName(table.VideoCodes[slot])) + "." +
                     std::to_string(slot) + ": " + std::to_string(tally.video[slot]) + " bytes");
        }
    }
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        if (table.AudioCodes[slot] >= 0) {
            host.log(std::string(AudioStreamName(table.AudioCodes[slot])) + "." + twoDigits(slot) +
                     ": " + std::to_string(tally.audio[slot]) + " bytes");
        }
    }
    for (int slot = 0; slot < kSubpictureSlots; ++slot) {
        if (table.SubpictureCodes[slot] >= 0) {
            std::string name(SubpictureStreamName(table.SubpictureCodes[slot]));
            // A subpicture with an empty name is logged as "Subpicture (no box)".
            host.log((name.empty() ? "Subpicture (no box)" : name) + "." + twoDigits(slot) + ": " +
                     std::to_string(tally.subpicture[slot]) + " bytes");
        }
    }
    finishCommand(host);
}

}  // namespace tarnwick::cli
