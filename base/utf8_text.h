#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Texts that go into a muxer's files must be UTF-8 (mkvmerge's option file
// and the chapter XML are), and the message log is shown as UTF-8, while a
// playlist or a file name may hold any bytes.

// True when the text is well-formed UTF-8.
bool isUtf8(std::string_view text);

// The text as well-formed UTF-8 without control characters: a byte that
// starts no valid sequence becomes U+FFFD, and control characters (which XML
// cannot carry, no name needs, and a terminal would obey: escape sequences,
// the C1 controls) are left out; tabs and line breaks become blanks, so that
// a line stays one line.
std::string cleanText(std::string_view text);

}  // namespace tarnwick
