#pragma once

namespace tarnwick {

class Host;
struct ProgramState;

// "Read EVO": runs the check pass over the source named in eEVOfile (and over
// the second file of a feature), then enables, ticks and captions the box of
// every stream found. Throws CommandError when a file cannot be opened or
// read; the source is released on every way out.
void readEvoCommand(ProgramState& state, Host& host);

}  // namespace tarnwick
