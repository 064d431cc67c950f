#pragma once

#include <string>

namespace tarnwick {

class Host;
struct ProgramState;

// The start of every output name: the output folder (eWorkdir, with a
// separator added when it has none) followed by EVObase; EVObase alone, a
// name relative to the current folder, when no folder is set.
std::string outputPrefix(const ProgramState& state);

// "Demux": creates one output file per ticked stream box, runs the demux pass
// over the source (and the second file of a feature) and closes everything.
// Throws CommandError when a file cannot be opened, created or written; every
// file this run opened is closed on every way out.
void demuxCommand(ProgramState& state, Host& host);

}  // namespace tarnwick
