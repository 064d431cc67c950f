#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class Host;
class InputFile;
struct Continuation;
struct ProgramState;

// The files a command reads, one after another, into the same pass: the
// source and the second file of its feature, or the clips of a title.
struct SourceSequence {
    std::vector<std::string> files;  // full paths in reading order; never empty
    // Asked after the pass over files[n - 1]: whether to go on into files[n].
    std::function<bool(std::size_t n)> goesOn;
};

// The source named in eEVOfile, and the second file of its feature when the
// continuation names one; whether to go on is decided after the first pass,
// as continueIntoSecondFile decides it. `state` and `host` must outlive the
// sequence.
SourceSequence sourceAndContinuation(const ProgramState& state, const Continuation& continuation,
                                     Host& host);

// The clips of a title, given as full paths: each is read after the one
// before as long as no pass stopped early. `state` must outlive the sequence.
// Throws std::invalid_argument when there is no clip.
SourceSequence clipSequence(const ProgramState& state, std::vector<std::string> files,
                            const char* command);

// How a command's pass goes over a sequence.
struct SequencePass {
    std::string openingName;      // logged on "Opening file"
    bool showOpening = true;      // the activity panel says "Opening" while the first file opens
    bool recordFilesRead = true;  // ProgramState::filesRead lists each file
    // The activity panel's text while the pass reads file `n` named `name`.
    std::function<std::string(const std::string& name, std::size_t n)> activity;
    // Once the first file is open and its size logged, before its pass: the
    // command creates its outputs here.
    std::function<void()> beforeFirstPass;
    std::function<void(InputFile& file)> pass;
};

// Opens the first file ("Opening file", "File size: N Mbytes."), runs the
// pass over it, then goes on into each further file that the sequence allows
// ("Continue on NAME"). Only one file is open at a time; it is closed on
// every way out.
void runPassOverSequence(ProgramState& state, Host& host, const SourceSequence& sequence,
                         const SequencePass& pass);

}  // namespace tarnwick
