#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"

namespace tarnwick {

// Keeps a command from writing over what it reads, and its outputs from
// writing over each other. Creating an output empties it, so an output that
// is (through a link, say) the source would destroy the source before it is
// read. Names are compared by the file they lead to, so hard and symbolic
// links are seen through; a symbolic link at an output's name that leads
// elsewhere is replaced by the new file.
class OutputGuard {
  public:
    // `command` names the command in its refusals ("demux", "rebuild").
    explicit OutputGuard(std::string command);

    // A file the command reads; a name that leads to no file yet is skipped.
    void addInput(const std::string& path);

    // Looks at every output name before any of them is created, and throws
    // CommandError "Cannot create file "<name>". <reason>" for the first one
    // that is a file the command reads, the same file as an earlier name of
    // the list, or something other than a regular file. Creates nothing.
    void checkNames(const std::vector<std::string>& names) const;

    // Creates one output, refusing it (before it is emptied) when it has
    // become one of the inputs or an output created earlier.
    std::unique_ptr<OutputFile> create(const std::string& name);

  private:
    std::string inputReason(const std::string& input) const;

    std::string command_;
    std::vector<GuardedFile> guarded_;  // the inputs, then the outputs created
};

// The lock file of the outputs named after `prefix` ("out/FEATURE_1"): a
// hidden file beside them, "out/.FEATURE_1.lock".
std::string outputLockFile(const std::string& prefix);

// Takes the lock of the outputs named after `prefix`. Where their folder is
// missing there is nothing to guard, and the first output's creation says
// what is wrong: no lock (null) then.
std::unique_ptr<OutputLock> lockOutputs(const std::string& prefix);

}  // namespace tarnwick
