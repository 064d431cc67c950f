#pragma once

#include <array>
#include <cstdint>

#include "base/host.h"
#include "ps/pack_parser.h"
#include "ps/stream_sink.h"

namespace tarnwick {

class InputFile;
struct OutputFiles;
struct ProgramState;

// Progress is shown every 4 MiB of a pass (the window repaints itself every
// 16th step).
inline constexpr std::int64_t kProgressInterval = 4194304;

// One pass over the open source, from its current position to its end.
// Check mode finds the streams and logs them with their first time stamps,
// details and frame counts; demux mode writes the payload of every ticked
// stream into its file in `outputs` (which must be given in demux mode).
// Stops early on CancelRequested or, in check mode, at the fast-check limit.
void demux(ProgramState& state, Host& host, PassMode mode, InputFile& source,
           OutputFiles* outputs = nullptr);

// The remaining-time estimate: the estimated total minus the time spent,
// plus one second.
Days remainingTime(Days elapsed, std::int64_t position, std::int64_t size);

// A pass's progress at `position` of `size`, for a pass that began at
// `startDays` on the host's clock, with `lead` in front; then the face is
// asked whether to stop, and a stop it asks for is a cancel.
void showProgress(ProgramState& state, Host& host, const std::string& lead, std::int64_t position,
                  std::int64_t size, double startDays);

}  // namespace tarnwick
