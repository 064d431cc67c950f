// The rebuild's per-pack step over any bytes: the input chooses which streams
// the table holds and which boxes are ticked, then its bytes are cut into
// packs of 2048 bytes (the last one shorter). A pack keeps its size and its
// header, and only the renumbering state carries over from pack to pack.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "commands/filter_pack.h"
#include "commands/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSetup = 8;
    if (size < kSetup) {
        return 0;
    }
    static tarnwick::ProgramState state;
    state.streams = {};
    state.streams.resetForPass();
    state.boxes = {};
    state.renumbering.reset();
    // Streams a Read EVO could have found: codes from the input, each slot's
    // box ticked by one bit.
    state.streams.codes.at(tarnwick::StreamKind::Video, 0) = data[0] & 1 ? 0x55 : 0xE0;
    state.streams.codes.at(tarnwick::StreamKind::Video, 1) = data[0] & 2 ? 0x56 : 0xE3;
    for (int slot = 0; slot < tarnwick::kOutputSlots.audio; ++slot) {
        static constexpr std::uint8_t kBases[] = {0x80, 0x88, 0xA0, 0xB0, 0xC0, 0xC8};
        state.streams.codes.at(tarnwick::StreamKind::Audio, slot) =
            kBases[(data[1] + slot) % 6] | (slot & 0x07);
        state.boxes.at(tarnwick::StreamKind::Audio, slot).checked = (data[2] >> (slot % 8)) & 1;
    }
    for (int slot = 0; slot < tarnwick::kOutputSlots.subpicture; ++slot) {
        state.streams.codes.at(tarnwick::StreamKind::Subpicture, slot) =
            (data[3] & 1 ? 0x60 : 0x20) | slot;
        state.boxes.at(tarnwick::StreamKind::Subpicture, slot).checked =
            (data[4] >> (slot % 8)) & 1;
    }
    state.boxes.at(tarnwick::StreamKind::Video, 0).checked = data[5] & 1;
    state.boxes.at(tarnwick::StreamKind::Video, 1).checked = data[5] & 2;
    data += kSetup;
    size -= kSetup;

    for (std::size_t at = 0; at < size; at += tarnwick::kPackSize) {
        const std::size_t length = std::min(tarnwick::kPackSize, size - at);
        // A copy of exactly the pack's size, so that a touch past it is caught.
        std::vector<std::uint8_t> pack(data + at, data + at + length);
        const bool written = tarnwick::FilterPack(state, std::span<std::uint8_t>(pack));
        const bool startsWithPackHeader =
            length >= 4 && std::memcmp(pack.data(), "\x00\x00\x01\xBA", 4) == 0;
        if (written && !startsWithPackHeader) {
            std::abort();  // only packs are ever written
        }
        if (std::memcmp(pack.data(), data + at, std::min<std::size_t>(length, 14)) != 0) {
            std::abort();  // the pack header goes out as it came
        }
    }
    return 0;
}
