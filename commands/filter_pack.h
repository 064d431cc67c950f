#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick {

struct ProgramState;

// The rebuild copies the source in blocks of one pack.
inline constexpr std::size_t kPackSize = 2048;

// The per-pack step of the rebuild. `pack` is one 2048-byte block of the
// source (shorter only at the end of the file); it is changed in place, packet
// by packet: the packets of the streams that stay get their new identifiers,
// those of unticked streams become padding of the same size, and every system
// header states the ticked video and audio boxes as its bounds. Returns
// whether the pack is written: a block that does not begin with a pack start
// code is left out, and so is a pack whose stream packets were all dropped.
bool FilterPack(ProgramState& state, std::span<std::uint8_t> pack);

// Whether the packs of the stream with this old identifier are left out: only
// while it sits in a slot of the stream table whose box is unticked. The first
// time a stream is kept it is given the next new identifier of its kind.
bool DropVideoStream(ProgramState& state, std::uint8_t code);
bool DropAudioStream(ProgramState& state, std::uint8_t code);
bool DropSubpictureStream(ProgramState& state, std::uint8_t code);

}  // namespace tarnwick
