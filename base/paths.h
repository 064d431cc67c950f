#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick {

// The platform's folder separator, used wherever the system joins a folder
// and a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for the characters at which a path splits into folder and name ("/" on
// POSIX; "\", "/" and the drive's ":" on Windows).
bool isFolderBreak(char c);

// True for the characters that separate folders ("/" on POSIX; "\" and "/"
// on Windows): a drive's ":" is no separator, so "C:" followed by a name is
// a name in the drive's current folder.
bool isPathSeparator(char c);

// The folder of a path, with its trailing separator ("" when there is none).
std::string folderPart(std::string_view path);
// The name of a path after its folder.
std::string fileNamePart(std::string_view path);
// The extension of a name, from its last "." on ("" when it has none).
std::string extensionPart(std::string_view path);

bool endsWith(std::string_view text, std::string_view tail);

// Paths are UTF-8 text inside the program; these convert to and from the
// library's paths without the system's narrow code page in between (on
// Windows that code page cannot hold every name).
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace tarnwick
