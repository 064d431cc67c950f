// The playlist reader's steps over any bytes, cut into two blocks at a place
// the input chooses: scan, codec tables, title cut, tree and boxes. Only the
// reader's own errors may end it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/host.h"
#include "commands/program_state.h"
#include "commands/title_tree.h"
#include "playlist/media_attributes.h"
#include "playlist/tag_scanner.h"
#include "playlist/title_cut.h"

namespace {

class NullHost : public tarnwick::Host {
  public:
    void log(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t cut = data[0] % size;
    data += 1;
    size -= 1;
    NullHost host;
    // One state for all inputs (its read buffer is large), set back to what
    // a fresh one holds in every part the reader touches.
    static tarnwick::ProgramState state;
    state.playlist = {};
    state.codecs = {};
    state.boxes = {};
    state.streams = {};
    state.listedTracks = {};
    tarnwick::MediaAttributeReader attributes(state.codecs);
    tarnwick::TagScanner scanner(
        state.playlist.tags, [&](const std::string& line) { attributes.onTag(line); },
        std::size_t{16} << 20);
    // Copies, so that a read past a block's end is caught.
    std::vector<std::uint8_t> first(data, data + (cut < size ? cut : size));
    std::vector<std::uint8_t> second(data + first.size(), data + size);
    try {
        for (auto* block : {&first, &second}) {
            scanner.feed(block->data(), block->size());
        }
    } catch (const tarnwick::CommandError&) {
        return 0;
    }
    if (tarnwick::cutToTitle(state.playlist.tags, "FEATURE_1")) {
        try {
            tarnwick::showTitle(state, attributes.playlistName(), host, std::size_t{16} << 20);
        } catch (const tarnwick::CommandError&) {
            return 0;
        }
    }
    return 0;
}
