/*
 * Makes sure an output folder exists, creating any missing folders above it, and reports a failure
 * as a CommandError that names the folder.
 */
#include "base/output_folder.h"

#include <filesystem>
#include <system_error>

#include "base/errors.h"

namespace tarnwick {

void ensureOutputFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty folder means the current one, so there is nothing to create.
    if (folder.empty() || fs::is_directory(folder, error)) {
        return;
    }
    fs::create_directories(folder, error);
    // A name that still is no folder after creating is reported as not_a_directory.
    if (!error && !fs::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        throw CommandError("Cannot create folder \"" + folder + "\". " + error.message());
    }
}

}  // namespace tarnwick
