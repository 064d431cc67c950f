#include "commands/rebuild_pass.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/file_io.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/demux_pass.h"
#include "commands/filter_pack.h"
#include "commands/pass_in_progress.h"
#include "commands/program_state.h"

namespace tarnwick {

void Rebuild(ProgramState& state, Host& host, InputFile& source, OutputFile& output) {
    PassInProgress passInProgress(host);
    state.DemuxRunning = true;
    state.CancelRequested = false;
    const double start = host.now();
    const std::string name = fileNamePart(source.path());
    std::uint8_t* const buffer = state.ReadBuffer.data();
    const auto bufferSize = static_cast<std::int64_t>(state.ReadBuffer.size());

    // The source is read in large blocks and cut into packs; each pack is
    // handled as if it had been read alone, so progress, the face's input and
    // a stop fall between the same two packs.
    while (!state.CancelRequested && source.hasMore()) {
        const std::int64_t blockStart = source.position();
        const std::int64_t got = readNextBlock(source, buffer, bufferSize);
        if (got == 0) {
            break;  // the file shrank below the position
        }
        for (std::int64_t offset = 0; offset < got && !state.CancelRequested;
             offset += static_cast<std::int64_t>(kPackSize)) {
            const std::int64_t length =
                std::min(got - offset, static_cast<std::int64_t>(kPackSize));
            const std::int64_t position = blockStart + offset + length;
            if (position % kProgressInterval == 0) {
                showProgress(state, host, "Rebuilding " + name + " ", position, source.knownSize(),
                             start);
            }
            const std::span<std::uint8_t> pack(buffer + offset, static_cast<std::size_t>(length));
            if (FilterPack(state, pack)) {
                output.write(pack.data(), pack.size());
            }
        }
    }
}

}  // namespace tarnwick
