/*
 * Runs one PackParser pass over an in-memory stream fed in blocks, with a private handler that
 * records every delivered chunk. The handler moves each chunk's offset from its block to the whole
 * input and appends its payload bytes under the chunk's kind and slot. The host's log lines and
 * the parser's final state are copied into the result after the last block.
 */
#include "tests/support/parser_run.h"

#include <algorithm>

#include "tests/support/recording_host.h"

namespace tarnwick::test {

namespace {

class Collector : public ChunkHandler {
  public:
    explicit Collector(ParserRun& run) : run_(run) {}
    // Must be called before each feed, because onChunk treats offsets as relative to the block set
    // here.
    void setBlock(const std::uint8_t* block, std::size_t start) {
        block_ = block;
        start_ = start;
    }
    void onChunk(PackParser&, const PayloadChunk& chunk) override {
        PayloadChunk global = chunk;
        // For example, offset 10 in a block that starts at 262144 becomes 262154.
        global.offset += static_cast<std::int32_t>(start_);
        run_.chunks.push_back(global);
        sample::Bytes& out = run_.payloads[{chunk.kind, slotOf(chunk)}];
        // Copies from the block buffer while it still exists, using the offset relative to the
        // block.
        out.insert(out.end(), block_ + chunk.offset, block_ + chunk.offset + chunk.length);
    }

  private:
    ParserRun& run_;
    const std::uint8_t* block_ = nullptr;
    std::size_t start_ = 0;
};

}  // namespace

// Kinds outside the listed cases map to -1, so all of a kind's payloads share one entry.
int slotOf(const PayloadChunk& chunk) {
    switch (chunk.kind) {
        case PayloadKind::Video:
            return chunk.videoSlot;
        case PayloadKind::Audio:
        case PayloadKind::MpegAudio:
            return chunk.audioSlot;
        case PayloadKind::Subpicture:
            return chunk.subpictureSlot;
        default:
            return -1;
    }
}

ParserRun runParser(const sample::Bytes& bytes, const std::vector<std::size_t>& cuts, PassMode mode,
                    const Options& options, bool quickly) {
    ParserRun run;
    RecordingHost host;
    run.table.resetForPass();
    PackParser parser(run.table, mode, host, options.cbDetails);
    parser.setPassOverQuickly(quickly);
    Collector collector(run);

    // The input's size goes last, so the tail after the final cut is fed. Cuts past the end are
    // clamped, and repeated or descending cuts are skipped.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(bytes.size());
    std::size_t start = 0;
    for (std::size_t end : ends) {
        end = std::min(end, bytes.size());
        if (end <= start) {
            continue;
        }
        // Each block in a buffer of its own, as a read would put it, so that
        // any read past the block's end is caught by the sanitizers.
        sample::Bytes block(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
        collector.setBlock(block.data(), start);
        parser.feed(block.data(), static_cast<std::int32_t>(block.size()), collector);
        start = end;
    }
    run.lines = host.lines;
    run.finalState = parser.state();
    return run;
}

}  // namespace tarnwick::test
