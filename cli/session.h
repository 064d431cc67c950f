#pragma once

#include <cstdio>

#include "cli/arguments.h"

namespace tarnwick::cli {

// Exit statuses of tarnwick-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // Ctrl-C; other stop signals: 128 + the signal

// Runs the commands that the arguments ask for, as a user of the window
// would click them, printing the message log to `out` and errors and
// progress to `err`. Returns the exit status.
int runSession(const Arguments& arguments, std::FILE* out, std::FILE* err);

}  // namespace tarnwick::cli
