/*
 * Splits paths into folder, name and extension at the platform's break characters, and converts
 * between the program's UTF-8 strings and std::filesystem paths.
 */
#include "base/paths.h"

namespace tarnwick {

bool isFolderBreak(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

bool isPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

namespace {

// Scans back from the end for the last break and returns the index just after it, or 0 when there
// is none: for "out/a.evo" that is 4, giving folder "out/" and name "a.evo".
std::size_t nameStart(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (isFolderBreak(path[i - 1])) {
            return i;
        }
    }
    return 0;
}

}  // namespace

std::string folderPart(std::string_view path) {
    return std::string(path.substr(0, nameStart(path)));
}

std::string fileNamePart(std::string_view path) {
    return std::string(path.substr(nameStart(path)));
}

std::string extensionPart(std::string_view path) {
    const std::string name = fileNamePart(path);
    // Only the name is searched, so "a.b/c" has no extension; "x.tar.gz" gives ".gz" and ".lock"
    // gives ".lock".
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tarnwick
