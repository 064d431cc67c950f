#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/session.h"
#include "commands/program_state.h"
#include "sample/command.h"

namespace tarnwick::cli {

// One in-process run of the command line: its exit status and what it wrote
// to standard output and standard error (no terminal: no progress unless
// asked for).
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

// A usage error gives status 2 with its reason on standard error, as main()
// reports it.
inline CliRun runCli(const std::vector<std::string>& args,
                     const std::function<void(ProgramState&)>& prepare = {}) {
    CliRun run;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    try {
        run.status = runSession(parseArguments(args), out, err, prepare);
    } catch (const UsageError& error) {
        run.status = kExitUsage;
        std::fputs(error.reason.c_str(), err);
    }
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

#if !defined(_WIN32) && defined(TARNWICK_CLI_PROGRAM)
// The command line that runs tarnwick-cli itself as a child process (exec),
// so that signals sent to the child reach it.
inline std::string cliCommand(const std::vector<std::string>& args) {
    std::string command = "exec " + sample::shellQuote(TARNWICK_CLI_PROGRAM);
    for (const std::string& arg : args) {
        command += " " + sample::shellQuote(arg);
    }
    return command;
}
#endif

}  // namespace tarnwick::cli
