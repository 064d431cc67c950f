#pragma once

#include <string>

namespace tarnwick::test {

// The reasons that the system (or the file layer, where the system has no
// fitting words) gives in "Cannot open file" and "Cannot create file"
// errors, as each platform words them: tests check that the reason fits the
// failure, wherever they run.

// The file named is not there.
std::string noSuchFileReason();
// A folder on the way to the file is not there.
std::string noSuchFolderReason();
// The name is empty.
std::string emptyNameReason();
// Another open file holds the file.
std::string fileInUseReason();
// The name is a folder.
std::string folderReason();
// The name is none that the system takes for a new file.
std::string invalidNameReason();

}  // namespace tarnwick::test
