#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// What Matroska and mkvmerge call a track of unknown language.
inline constexpr std::string_view kUndeterminedLanguage = "und";

// True for a code of ISO 639-1 ("en") or ISO 639-2 ("eng", "ger", "deu",
// "und"), in lower case. mkvmerge refuses a whole job for a single language
// it does not know, so a code is checked before it goes into one.
bool isIso639Code(std::string_view code);

// The language as a muxer takes it: the code in lower case when it is one of
// ISO 639 ("EN" gives "en"), else "und" (also for an empty text).
std::string matroskaLanguage(std::string_view language);

}  // namespace tarnwick
