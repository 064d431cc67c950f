#pragma once

#include <string_view>

#include "ps/stream_code.h"

namespace tarnwick {

// The file extension that players and muxers expect for a stream's coding,
// without the dot: "vc1", "m2v", "h264", "ac3", "eac3", "dts", "thd", "wav"
// (LPCM, written as WAV) or "sup". Empty for a code that names no stream the
// engine registers.
std::string_view codecExtension(StreamCode code);

}  // namespace tarnwick
