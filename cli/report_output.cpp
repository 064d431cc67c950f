/*
 * Checks and writes the JSON report. The report goes to the given stream when the path is the
 * standard-output mark; otherwise it goes through an OutputGuard that refuses a name among the
 * command's inputs or outputs before the file is created. checkReportFile runs the same guard
 * early, so a bad name fails before any work.
 */
#include "cli/report_output.h"

#include <cerrno>

#include "base/file_io.h"
#include "base/output_folder.h"
#include "base/output_guard.h"
#include "base/paths.h"
#include "cli/arguments.h"
#include "cli/console_host.h"

namespace tarnwick::cli {

namespace {

// Every report guard carries the "demux" label, whichever command ran.
OutputGuard guardOver(const std::vector<std::string>& files) {
    OutputGuard guard("demux");
    for (const std::string& file : files) {
        guard.addInput(file);
    }
    return guard;
}

}  // namespace

void checkReportFile(const std::string& path, const std::vector<std::string>& inputs) {
    if (path != kStandardOutput) {
        guardOver(inputs).checkNames({path});
    }
}

void writeReport(const std::string& text, const std::string& path,
                 const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                 std::FILE* out) {
    if (path == kStandardOutput) {
        // Cleared so that any errno found after these writes comes from them.
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        requireWritten(out);
        return;
    }
    // Its folder is made as the output folder is.
    ensureOutputFolder(folderPart(path));
    OutputGuard guard = guardOver(inputs);
    // The report's own path joins the outputs, so a report named like one of them is refused too.
    std::vector<std::string> names = outputs;
    names.push_back(path);
    guard.checkNames(names);
    const auto file = guard.create(path);
    file->write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::uint8_t lineBreak = '\n';
    file->write(&lineBreak, 1);
    file->close();
}

}  // namespace tarnwick::cli
