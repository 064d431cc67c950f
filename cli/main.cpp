#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/session.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    using namespace tarnwick::cli;
    Arguments arguments;
    try {
        arguments = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        const std::string command = argc > 1 ? argv[1] : "";
        std::fprintf(stderr, "tarnwick-cli: %s\n\n%s", error.reason.c_str(),
                     usageText(command).c_str());
        return 2;
    }
    if (arguments.help) {
        std::fputs(usageText(arguments.command).c_str(), stdout);
        return 0;
    }
    installInterruptHandler();
    return runSession(arguments, stdout, stderr);
}
