#pragma once

#include <string>
#include <vector>

namespace tarnwick {

class Host;
struct ProgramState;

// "Read EVO": runs the check pass over the source named in eEVOfile (and over
// the second file of a feature), then enables, ticks and captions the box of
// every stream found. Throws CommandError when a file cannot be opened or
// read; the source is released on every way out.
void readEvoCommand(ProgramState& state, Host& host);

// Read EVO over files that play one after another (the clips of a title),
// given as full paths: the first is opened as the source is, each further one
// is read as a feature's second file is ("Continue on NAME"), as long as no
// pass stopped early. The source names and EVObase stay as they are.
void readEvoFiles(ProgramState& state, Host& host, const std::vector<std::string>& files);

// The boxes as the streams of the last pass make them, ticks left as they
// are: the box of each stream that the stream table holds is enabled and
// captioned with the stream's name and slot ("DD+.stream.01"), every other
// box (every box before the first pass) is disabled with its placeholder
// caption.
void showFoundStreams(ProgramState& state);

}  // namespace tarnwick
