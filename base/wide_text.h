#pragma once

// Windows only: the system's calls take UTF-16 text, the program keeps UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// None when `text` is no valid UTF-8: a name that cannot be written in UTF-16
// is no name the system knows, and guessing at it could name another file.
std::optional<std::wstring> wideFromUtf8(std::string_view text);

// Unpaired surrogates, which the system's names may hold, become U+FFFD.
std::string utf8FromWide(std::wstring_view text);

}  // namespace tarnwick
