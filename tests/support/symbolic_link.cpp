/*
 * Creates a symbolic link and reports whether it exists. On Windows both the call and a follow-up
 * check must succeed. Elsewhere create_symlink throws on failure, so reaching the return means the
 * link was made.
 */
#include "tests/support/symbolic_link.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick::test {

bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    std::error_code ignored;
    // A folder target needs the directory flag on Windows.
    if (std::filesystem::is_directory(target, ignored)) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    // Some systems say they made the link and make none.
    return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 &&
           std::filesystem::is_symlink(link, ignored);
#else
    std::filesystem::create_symlink(target, link);
    return true;
#endif
}

}  // namespace tarnwick::test
