/*
 * Supplies the reason texts tests expect for common file errors. On Windows each comes from the
 * system message for the matching error code; elsewhere they are fixed strings. A missing folder
 * and an empty name share one code, and the folder reason is fixed text on both platforms.
 */
#include "tests/support/system_reasons.h"

#ifdef _WIN32

#include <windows.h>

#include "base/wide_text.h"

namespace tarnwick::test {

namespace {

// The system's message for an error code, without its line break.
std::string message(DWORD error) {
    wchar_t text[512] = {};
    // Language id 0 lets the system choose the language; at most 512 wide characters are written.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, text, 512, nullptr);
    // Only the end is trimmed; a length of 0, as when FormatMessageW fails, gives an empty string.
    while (length > 0 &&
           (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
        --length;
    }
    return utf8FromWide(std::wstring_view(text, length));
}

}  // namespace

std::string noSuchFileReason() {
    return message(ERROR_FILE_NOT_FOUND);
}

std::string noSuchFolderReason() {
    return message(ERROR_PATH_NOT_FOUND);
}

std::string emptyNameReason() {
    return message(ERROR_PATH_NOT_FOUND);
}

std::string fileInUseReason() {
    return message(ERROR_SHARING_VIOLATION);
}

std::string folderReason() {
    return "It is a folder, not a regular file.";
}

std::string invalidNameReason() {
    return message(ERROR_INVALID_NAME);
}

}  // namespace tarnwick::test

#else

namespace tarnwick::test {

std::string noSuchFileReason() {
    return "No such file or directory";
}

std::string noSuchFolderReason() {
    return "No such file or directory";
}

std::string emptyNameReason() {
    return "No such file or directory";
}

std::string fileInUseReason() {
    return "The file is in use.";
}

std::string folderReason() {
    return "Is a directory";
}

std::string invalidNameReason() {
    return "Invalid argument";
}

}  // namespace tarnwick::test

#endif
