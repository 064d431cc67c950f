#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "cli/console_host.h"
#include "cli/scan_command.h"
#include "engine/errors.h"
#include "engine/program_state.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-cli scan SOURCE\n"
    "\n"
    "commands:\n"
    "  scan SOURCE   find the streams of an EVO or VOB file and the bytes each carries\n";

int usageError(const char* message) {
    std::fprintf(stderr, "tarnwick-cli: %s\n\n%s", message, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) {
        return usageError("no command given");
    }
    const std::string command = argv[1];
    if (command != "scan") {
        return usageError(("unknown command '" + command + "'").c_str());
    }
    if (argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        return usageError("scan takes exactly one SOURCE");
    }

    auto state = std::make_unique<tarnwick::ProgramState>();
    tarnwick::cli::ConsoleHost host(stdout, stderr);
    try {
        tarnwick::cli::scanSource(*state, host, argv[2]);
    } catch (const tarnwick::CommandError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
