#pragma once

#include <string>

namespace tarnwick {

class Host;
struct ProgramState;

// "Rebuild": writes a copy of the source that keeps only the packs of the
// ticked streams, numbers those streams anew and states the ticked boxes in
// every system header. The second file of a feature is appended to the same
// output, whose name is the output prefix (with "_2" for a feature in two
// files) followed by ".rebuilt.EVO". Throws CommandError when a file cannot
// be opened, created, read or written, and refuses to start when the output
// would replace a file it reads; every file this run opened is closed on
// every way out.
void rebuildCommand(ProgramState& state, Host& host);

}  // namespace tarnwick
