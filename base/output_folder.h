#pragma once

#include <string>

namespace tarnwick {

// Creates the output folder, and the folders above it, when it does not
// exist. Throws CommandError "Cannot create folder "<folder>". <reason>".
void ensureOutputFolder(const std::string& folder);

}  // namespace tarnwick
