#pragma once

#include <cstdio>
#include <functional>

#include "cli/arguments.h"

namespace tarnwick {
struct ProgramState;
}

namespace tarnwick::cli {

// Exit statuses of tarnwick-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // Ctrl-C; other stop signals: 128 + the signal

// Runs the commands that the arguments ask for, as a user of the window
// would click them, printing the message log (or the JSON report) to `out`
// and errors, warnings and progress to `err`. `prepare`, when given, sees the
// program state before the first command (tests lower the fast-check limit
// there). Returns the exit status.
int runSession(const Arguments& arguments, std::FILE* out, std::FILE* err,
               const std::function<void(ProgramState&)>& prepare = {});

}  // namespace tarnwick::cli
