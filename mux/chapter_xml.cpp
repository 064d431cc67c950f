/*
 * Turns a playlist title's chapters into chapter marks and writes them as a Matroska chapter XML
 * file. titleChapters keeps each chapter whose time is known in milliseconds and writes a note for
 * each chapter it drops. chapterXml then renders the marks in one edition, formatting each start
 * time with matroskaTime and cleaning each name.
 */
#include "mux/chapter_xml.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

#include "base/utf8_text.h"
#include "mux/language_code.h"

namespace tarnwick {

TitleChapters titleChapters(const Title& title) {
    TitleChapters chapters;
    for (const Chapter& chapter : title.chapters) {
        // Only the millisecond value decides; the time's text is used just for the note about a
        // chapter that is left out.
        if (chapter.titleTimeBegin.ms) {
            chapters.marks.push_back({*chapter.titleTimeBegin.ms, chapter.displayName});
        } else {
            chapters.notes.push_back("Chapter \"" + chapter.displayName + "\" (line " +
                                     std::to_string(chapter.line) + "): its time \"" +
                                     chapter.titleTimeBegin.text +
                                     "\" is not known in milliseconds; the chapter is left out");
        }
    }
    return chapters;
}

std::string matroskaTime(std::int64_t ms) {
    if (ms < 0) {
        ms = 0;
    }
    // Example: 3723456 ms gives 1 hour, 2 minutes, 3 seconds and 456000000 ns, written
    // "01:02:03.456000000".
    const long long hours = ms / 3'600'000;
    const long long minutes = ms / 60'000 % 60;
    const long long seconds = ms / 1000 % 60;
    const long long nanoseconds = ms % 1000 * 1'000'000;
    // Room for the hours of any int64 millisecond count (at most 13 digits) plus the 16 fixed
    // characters.
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%09lld", hours, minutes, seconds,
                  nanoseconds);
    return text;
}

std::string chapterXml(const std::vector<ChapterMark>& chapters, std::string_view language) {
    // The tag is worked out once and shared by every chapter's display.
    const std::string tag = matroskaLanguage(language);
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node edition = document.append_child("Chapters").append_child("EditionEntry");
    for (const ChapterMark& chapter : chapters) {
        pugi::xml_node atom = edition.append_child("ChapterAtom");
        atom.append_child("ChapterTimeStart").text() = matroskaTime(chapter.startMs).c_str();
        pugi::xml_node display = atom.append_child("ChapterDisplay");
        display.append_child("ChapterString").text() = cleanText(chapter.name).c_str();
        display.append_child("ChapLanguageIETF").text() = tag.c_str();
    }
    std::ostringstream text;
    // Indents with two spaces and writes UTF-8, matching the declaration added above.
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

}  // namespace tarnwick
