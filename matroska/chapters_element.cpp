/*
 * Builds the Chapters element as one edition holding one chapter atom per input chapter, in the
 * order given. The inner elements are built first because each master element takes its size from
 * its finished children: display, then atom, then edition, then the Chapters wrapper.
 */
#include "matroska/chapters_element.h"

#include <stdexcept>
#include <string>

#include "base/utf8_text.h"
#include "matroska/element_ids.h"
#include "matroska/language_codes.h"

namespace tarnwick::matroska {

// chaptersElement writes the start as an unsigned integer, so a negative start has to be caught
// here.
void checkChapter(const Chapter& chapter) {
    if (chapter.startNs < 0) {
        throw std::invalid_argument("Matroska chapter \"" + cleanText(chapter.name) +
                                    "\" starts before 0");
    }
}

Bytes chaptersElement(std::span<const Chapter> chapters) {
    EbmlBuffer edition;
    edition.putUnsigned(kEditionUid, 1);
    // Pre-incremented at each chapter, so the first chapter's UID is 1, the second's 2, and so on.
    std::uint64_t uid = 0;
    for (const Chapter& chapter : chapters) {
        // Looked up once for each chapter, because its result fills both the ISO 639-2 and the BCP
        // 47 language elements.
        const LanguageCodes language = languageCodes(chapter.language);
        EbmlBuffer display;
        display.putString(kChapString, cleanText(chapter.name));
        display.putString(kChapLanguage, language.iso639Part2);
        display.putString(kChapLanguageIetf, language.bcp47);
        EbmlBuffer atom;
        atom.putUnsigned(kChapterUid, ++uid);
        atom.putUnsigned(kChapterTimeStart, static_cast<std::uint64_t>(chapter.startNs));
        atom.putMaster(kChapterDisplay, display);
        edition.putMaster(kChapterAtom, atom);
    }
    EbmlBuffer editions;
    editions.putMaster(kEditionEntry, edition);
    EbmlBuffer element;
    element.putMaster(kChapters, editions);
    return element.bytes();
}

}  // namespace tarnwick::matroska
