#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace tarnwick::test {

// Limits the size of the files this process writes, as `ulimit -f` does, with
// SIGXFSZ ignored so that a write past the limit fails instead of ending the
// process: a full disk that any machine has. Both are restored when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    struct sigaction signalBefore_ {};
};

}  // namespace tarnwick::test
