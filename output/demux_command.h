#pragma once

#include <string>

#include "engine/output_guard.h"

namespace tarnwick {

class Host;
struct Continuation;
struct ProgramState;

// The start of every output name: the output folder (eWorkdir, with a
// separator added when it has none) followed by EVObase; EVObase alone, a
// name relative to the current folder, when no folder is set.
std::string outputPrefix(const ProgramState& state);

// The guard of a command's outputs over the files it reads: the source and,
// when it is the first file of a feature, the second file.
OutputGuard guardOfInputs(std::string command, const ProgramState& state,
                          const Continuation& continuation);

// "Demux": creates one output file per ticked stream box, runs the demux pass
// over the source (and the second file of a feature) and closes everything.
// Refuses, before it creates anything, outputs that are a file it reads or
// each other. Throws CommandError when a file cannot be opened, created or
// written; every file this run opened is closed on every way out.
void demuxCommand(ProgramState& state, Host& host);

}  // namespace tarnwick
