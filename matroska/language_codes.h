#pragma once

#include <string>
#include <string_view>

namespace tarnwick::matroska {

// A track's or chapter's language in the two forms a Matroska file carries:
// Language takes the ISO 639-2 code in its bibliographic form ("ger"),
// LanguageIETF the BCP 47 tag, whose language is the two-letter ISO 639-1
// code where one exists ("de") and the three-letter code where none does.
struct LanguageCodes {
    std::string iso639Part2;
    std::string bcp47;
    bool operator==(const LanguageCodes&) const = default;
};

// The codes of an ISO 639-1 or 639-2 code in either case ("en", "EN", "eng",
// "ger", "deu"); undetermined ("und" in both forms) for anything else.
LanguageCodes languageCodes(std::string_view language);

}  // namespace tarnwick::matroska
