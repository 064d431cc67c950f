#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Texts that go into a muxer's files must be UTF-8 (mkvmerge's option file
// and the chapter XML are), while a playlist or a file name may hold any
// bytes.

// True when the text is well-formed UTF-8.
bool isUtf8(std::string_view text);

// The text as well-formed UTF-8 without control characters: a byte that
// starts no valid sequence becomes U+FFFD, and control characters (which XML
// cannot carry and no name needs) are left out; tabs and line breaks become
// blanks.
std::string cleanText(std::string_view text);

}  // namespace tarnwick
