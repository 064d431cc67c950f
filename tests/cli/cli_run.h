#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/session.h"
#include "engine/program_state.h"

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

}  // namespace tarnwick::cli
