/*
 * Runs the stream through one demux parser pass, then hands each LPCM chunk of audio slot 0 to a
 * single LpcmWavWriter in stream order. It collects the writer's result for each chunk and, after
 * closing it, the writer's format and counters.
 */
#include "tests/support/lpcm_run.h"

#include "tests/support/parser_run.h"

namespace tarnwick::test {

std::vector<std::size_t> blockCuts(std::size_t size, std::size_t blockSize) {
    std::vector<std::size_t> cuts;
    // Cuts fall at each whole multiple of blockSize below size. A size of 600000 with 262144 gives
    // 262144 and 524288; a size at or below blockSize gives no cuts.
    for (std::size_t at = blockSize; at < size; at += blockSize) {
        cuts.push_back(at);
    }
    return cuts;
}

LpcmRun writeLpcmWav(const sample::Bytes& stream, const std::string& path,
                     const std::vector<std::size_t>& cuts, std::uint64_t largestRiffSize) {
    const ParserRun parsed = runParser(stream, cuts, PassMode::Demux);
    LpcmRun run;
    LpcmWavWriter writer(path, largestRiffSize);
    for (const PayloadChunk& chunk : parsed.chunks) {
        if (chunk.kind == PayloadKind::Audio && chunk.audioSlot == 0 &&
            chunk.audioCoding == AudioCoding::Lpcm) {
            run.results.push_back(writer.write(stream, chunk));
        }
    }
    writer.close();
    run.format = writer.format();
    run.change = writer.formatChange();
    run.frames = writer.framesWritten();
    run.droppedBytes = writer.droppedBytes();
    return run;
}

}  // namespace tarnwick::test
