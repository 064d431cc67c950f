// Commands run through cmd, as Windows runs a command line.
#include <stdio.h>

#include <cstdio>

#include "base/wide_text.h"
#include "sample/command.h"

namespace tarnwick::sample {

CommandResult runCommand(const std::string& command) {
    const std::optional<std::wstring> wide = wideFromUtf8(command);
    if (!wide) {
        return {};
    }
    // cmd drops the first and the last quote of a command line that starts
    // with one; a pair around it all keeps the quotes inside.
    std::FILE* pipe = ::_wpopen((L"\"" + *wide + L"\"").c_str(), L"rb");
    if (pipe == nullptr) {
        return {};
    }
    CommandResult result;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    result.status = ::_pclose(pipe);
    return result;
}

std::string discardingErrors() {
    return " 2>NUL";
}

bool haveProgram(const std::string&) {
    return false;
}

std::string shellQuote(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace tarnwick::sample
