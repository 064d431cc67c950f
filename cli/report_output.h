#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tarnwick::cli {

// Refuses a report file, before the command runs, that is one of the files
// it reads or no regular file. Throws CommandError "Cannot create file ...".
void checkReportFile(const std::string& path, const std::vector<std::string>& inputs);

// Writes the report and a line break: into `out` when `path` is "-", else
// into the file, which must be none of the files read (`inputs`) or written
// (`outputs`); its folder is created when missing. Throws CommandError.
void writeReport(const std::string& text, const std::string& path,
                 const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                 std::FILE* out);

}  // namespace tarnwick::cli
