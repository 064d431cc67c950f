#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/process_setup.h"
#include "cli/session.h"
#include "cli/utf8_console.h"

namespace {

// What is still buffered for standard output must arrive too: a run whose
// output was lost does not end with status 0.
int withOutputWritten(int status) {
    if (status != 0) {
        return status;
    }
    try {
        tarnwick::cli::requireWritten(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return tarnwick::cli::kExitError;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarnwick::cli;
    useUtf8Console(argc, argv);
    openNullOntoClosedStandardDescriptors();
    installSignalHandlers();
    std::setlocale(LC_ALL, "");
    Arguments arguments;
    try {
        arguments = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        // The arguments are the caller's text: shown without their controls.
        const std::string cleanCommand = tarnwick::cleanText(argc > 1 ? argv[1] : "");
        std::fprintf(stderr, "tarnwick-cli: %s\n%s", tarnwick::cleanText(error.reason).c_str(),
                     usageReminder(cleanCommand).c_str());
        return kExitUsage;
    }
    if (arguments.help) {
        std::fputs(usageText(arguments.command).c_str(), stdout);
        return withOutputWritten(kExitOk);
    }
    return withOutputWritten(runSession(arguments, stdout, stderr));
}
