#pragma once

#include <string>

namespace tarnwick {

class Host;
struct ProgramState;

// A feature cut in two files: FEATURE_1.EVO goes on in FEATURE_2.EVO.
struct Continuation {
    bool candidate = false;  // "Continue with second  EVO" ticked and the name ends in "_1.EVO"
    std::string secondFile;  // full name of the second file
};

// The continuation rule without its mark: whether the source is the first
// file of a feature, and the name of the file that would follow it.
Continuation findContinuation(const ProgramState& state);

// True when the source qualifies and its second file exists now as a regular
// file (a folder or pipe of that name is no second file).
bool hasSecondFile(const Continuation& continuation);

// Applies the continuation rule at the start of a command that reads the
// source. When the source qualifies and its second file exists, EVObase gets
// "_2" appended, at every such command, whether or not it goes on later.
Continuation startContinuation(ProgramState& state);

// After the first pass: go on into the second file? The option is read again,
// a stopped pass never goes on, and the second file must exist now. Where the
// pass would go on but the second file's name leads to something other than
// a regular file, the log and a warning say so, since the user asked for the
// whole feature.
bool continueIntoSecondFile(const ProgramState& state, const Continuation& continuation,
                            Host& host);

}  // namespace tarnwick
