#pragma once

// What ffprobe says of a file, as key=value pairs, so that a test can compare
// an analyser's report with a peer's reading of the same stream.

#include <map>
#include <sstream>
#include <string>

#include "sample/command.h"

namespace tarnwick::test {

// Runs `ffprobe -v error <arguments> -of default=noprint_wrappers=1 <path>`
// and returns its key=value lines; of a key printed twice the first value
// counts. Empty when ffprobe fails.
inline std::map<std::string, std::string> ffprobeValues(const std::string& path,
                                                        const std::string& arguments) {
    const sample::CommandResult result =
        sample::runCommand("ffprobe -v error " + arguments + " -of default=noprint_wrappers=1 " +
                           sample::shellQuote(path));
    std::map<std::string, std::string> values;
    if (result.status != 0) {
        return values;
    }
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return values;
}

}  // namespace tarnwick::test
