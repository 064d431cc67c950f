/*
 * Adapts LpcmWavWriter to the StreamSink interface: each chunk's data goes to the writer as a
 * whole block, and the writer's result is turned into warnings. warnedNoFormat_ limits the
 * no-format warning to once per sink. After a format change the writer has ended, so every later
 * chunk returns Ended and the change warning also comes at most once.
 */
#include "mux/lpcm_wav_sink.h"

#include <utility>

namespace tarnwick {

LpcmWavSink::LpcmWavSink(std::unique_ptr<OutputFile> file, Warn warn)
    : writer_(std::move(file)), warn_(std::move(warn)) {}

void LpcmWavSink::write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) {
    // The writer reads the chunk's bytes out of a block; here they are the
    // block.
    PayloadChunk whole = chunk;
    // Offset 0 and the data's own length make the writer take all of data.
    whole.offset = 0;
    whole.length = static_cast<std::int32_t>(data.size());
    switch (writer_.write(data, whole)) {
        case LpcmChunkResult::NoFormat:
            if (!warnedNoFormat_) {
                warnedNoFormat_ = true;
                warn_("LPCM packets without a sample format a WAV file can hold are left out of " +
                      path() + ".");
            }
            break;
        case LpcmChunkResult::FormatChanged: {
            // The writer records the change just before returning FormatChanged; `to` is empty
            // when the new chunk's format could not be read.
            const LpcmFormatChange& change = *writer_.formatChange();
            warn_("The LPCM stream changes from " + describe(change.from) + " to " +
                  (change.to ? describe(*change.to) : std::string("an unreadable format")) + ": " +
                  path() + " ends there.");
            break;
        }
        case LpcmChunkResult::Written:
        case LpcmChunkResult::Ended:
            break;
    }
}

}  // namespace tarnwick
