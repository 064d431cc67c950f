#pragma once

namespace tarnwick {

class Host;
class InputFile;
class OutputFile;
struct ProgramState;

// One rebuild pass: copies the open source, from its current position to its
// end, pack by pack into `output`, keeping the packs that FilterPack keeps and
// writing them as FilterPack changed them. Shows progress every 4 MiB, where
// the face may handle input, and stops after the pack at which a stop is
// requested. Throws CommandError on a read or write error.
void Rebuild(ProgramState& state, Host& host, InputFile& source, OutputFile& output);

}  // namespace tarnwick
