/*
 * Keeps the earlier SIGXFSZ action and file-size limit, so the destructor can put both back.
 */
#include "tests/support/file_size_limit.h"

#include <stdexcept>

namespace tarnwick::test {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGXFSZ, &ignore, &signalBefore_) != 0 ||
        ::getrlimit(RLIMIT_FSIZE, &before_) != 0) {
        throw std::runtime_error("cannot limit the file size");
    }
    rlimit limit = before_;
    // Only the soft limit changes; the hard limit copied from before_ stays as it was.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    // On failure the signal action is put back before throwing, so a failed constructor leaves
    // nothing changed.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
        throw std::runtime_error("cannot limit the file size");
    }
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
}

}  // namespace tarnwick::test
