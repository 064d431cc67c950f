#pragma once

#include <string>

#include "engine/host.h"
#include "engine/program_state.h"

namespace tarnwick::cli {

// Runs the stream parser over a whole source file and logs every stream it
// finds, then the payload bytes it carried per stream.
void scanSource(ProgramState& state, Host& host, const std::string& path);

}  // namespace tarnwick::cli
