// The pack parser over any bytes, cut into two blocks at a place the input
// chooses: every chunk must lie inside its block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/host.h"
#include "commands/options.h"
#include "ps/pack_parser.h"
#include "ps/stream_table.h"

namespace {

class NullHost : public tarnwick::Host {
  public:
    void log(std::string_view) override {}
};

class BoundsCheck : public tarnwick::ChunkHandler {
  public:
    std::int32_t blockSize = 0;
    void onChunk(tarnwick::PackParser&, const tarnwick::PayloadChunk& chunk) override {
        if (chunk.offset < 0 || chunk.length < 1 || chunk.offset + chunk.length > blockSize) {
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t cut = data[0] % size;
    const auto mode = (data[1] & 1) ? tarnwick::PassMode::Demux : tarnwick::PassMode::Check;
    data += 2;
    size -= 2;
    NullHost host;
    tarnwick::Options options;
    tarnwick::StreamTable table;
    table.resetForPass();
    tarnwick::PackParser parser(table, mode, host, options.cbDetails);
    BoundsCheck check;
    // Copies, so that a read past a block's end is caught.
    std::vector<std::uint8_t> first(data, data + (cut < size ? cut : size));
    std::vector<std::uint8_t> second(data + first.size(), data + size);
    for (auto* block : {&first, &second}) {
        check.blockSize = static_cast<std::int32_t>(block->size());
        parser.feed(block->data(), check.blockSize, check);
    }
    return 0;
}
