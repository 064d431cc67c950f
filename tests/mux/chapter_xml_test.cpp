// Chapter files: the playlist's chapters in a Matroska chapter XML that
// mkvmerge reads back with the same times and names.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <vector>

#include "mux/chapter_xml.h"
#include "playlist/playlist_reader.h"
#include "tests/mux/mux_test_fixture.h"
#include "tests/playlist/playlist_samples.h"

namespace tarnwick {
namespace {

using sample::shellQuote;

// The feature's chapters at 00:00:00:00, 00:12:34:12, 01:05:00:01 and
// 02:00:00:23 of a playlist with that time base.
TitleChapters tidewaterChapters(const std::string& timeBase) {
    // Parses the sample playlist for the given time base under the name "VPLST000.XPL" and takes
    // title 1.
    const Playlist playlist = parsePlaylist(test::tidewaterPlaylist(timeBase), "VPLST000.XPL");
    const Title* title = titleByNumber(playlist, 1);
    // EXPECT rather than ASSERT is used because gtest's ASSERT macros cannot return a value. A
    // missing title yields empty chapters, so the caller's comparisons fail instead.
    EXPECT_NE(title, nullptr);
    return title == nullptr ? TitleChapters{} : titleChapters(*title);
}

struct ChapterTimesCase {
    const char* timeBase;
    std::vector<std::string> starts;  // frames converted by hand
};

// 12 frames are 200 ms at 60 a second and 500 ms at 24; frame 1 is 16.7 ms
// and 41.7 ms; frame 23 is 383.3 ms and 958.3 ms.
const ChapterTimesCase kChapterTimes[] = {
    {"60fps",
     {"00:00:00.000000000", "00:12:34.200000000", "01:05:00.017000000", "02:00:00.383000000"}},
    {"24fps",
     {"00:00:00.000000000", "00:12:34.500000000", "01:05:00.042000000", "02:00:00.958000000"}},
};

// Collects the text of every ChapterTimeStart under a ChapterAtom, at any depth and in document
// order. The same function reads both chapterXml output and mkvextract output, so both are held to
// the same strings. If parsing fails, the XML is printed and no starts are found.
std::vector<std::string> chapterStarts(const std::string& xml) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
    std::vector<std::string> starts;
    for (const pugi::xpath_node& node : document.select_nodes("//ChapterAtom/ChapterTimeStart")) {
        starts.push_back(node.node().text().get());
    }
    return starts;
}

// Times are rounded to whole milliseconds and then printed with six trailing zeros. For example,
// 01:05:00:01 at 24 frames a second is 3900 s plus 41.67 ms, which rounds to 42 and prints as
// "01:05:00.042000000".
TEST(ChapterXml, TimesOfTheTitleForA60And24FrameTimeBase) {
    for (const ChapterTimesCase& c : kChapterTimes) {
        SCOPED_TRACE(c.timeBase);
        const TitleChapters chapters = tidewaterChapters(c.timeBase);
        // A whole-number frame rate makes every chapter time known, so no notes are produced.
        EXPECT_TRUE(chapters.notes.empty());
        EXPECT_EQ(chapterStarts(chapterXml(chapters.marks, "en")), c.starts);
    }
}

// The argument is in milliseconds. 3,661,001 ms is 1 h, 1 min, 1 s and 1 ms. Hours do not wrap at
// 99 ("100:"), and a negative time is printed as zero.
TEST(ChapterXml, MatroskaTimes) {
    EXPECT_EQ(matroskaTime(0), "00:00:00.000000000");
    EXPECT_EQ(matroskaTime(1), "00:00:00.001000000");
    EXPECT_EQ(matroskaTime(59'999), "00:00:59.999000000");
    EXPECT_EQ(matroskaTime(3'600'000 + 60'000 + 1000 + 1), "01:01:01.001000000");
    EXPECT_EQ(matroskaTime(100LL * 3'600'000), "100:00:00.000000000");
    EXPECT_EQ(matroskaTime(-5), "00:00:00.000000000");
}

TEST(ChapterXml, ChaptersWithoutAKnownTimeAreLeftOutAndNamed) {
    // A fractional time base leaves every time of the playlist unknown.
    const TitleChapters chapters = tidewaterChapters("23.976fps");
    EXPECT_TRUE(chapters.marks.empty());
    // Each chapter that is left out gets one note, and the title has four chapters.
    ASSERT_EQ(chapters.notes.size(), 4u);
    // The note quotes the chapter's name in double quotes and gives its time as the playlist
    // writes it, hours:minutes:seconds:frames.
    EXPECT_NE(chapters.notes[1].find("\"The Quay\""), std::string::npos) << chapters.notes[1];
    EXPECT_NE(chapters.notes[1].find("00:12:34:12"), std::string::npos) << chapters.notes[1];
}

class ChapterXmlPeer : public test::MkvmergeTest {
  protected:
    // Muxes a short AC-3 file with the chapter file; mkvmerge's exit status.
    sample::CommandResult muxWithChapters(const std::string& chapterFile) {
        // Paths are quoted as shell words because the command is built as a single string.
        return mkvmerge("-o " + shellQuote(dir.file("out.mkv")) + " --chapters " +
                        shellQuote(chapterFile) + " " + shellQuote(ffmpegInput("tone.ac3")));
    }

    // The chapters mkvmerge stored, as mkvextract writes them.
    std::vector<std::string> storedStarts() {
        const sample::CommandResult result =
            sample::runCommand("mkvextract " + shellQuote(dir.file("out.mkv")) + " chapters -");
        // The exit status is only an EXPECT, so the output is still parsed and a failure shows
        // both the status and the parsed starts.
        EXPECT_EQ(result.status, 0);
        return chapterStarts(result.output);
    }
};

// For each time base, the hand-converted starts must survive mkvmerge storing them and mkvextract
// writing them back. mkvmerge's identify output must also list four chapter entries.
TEST_F(ChapterXmlPeer, MkvmergeStoresTheTimesAndNames) {
    for (const ChapterTimesCase& c : kChapterTimes) {
        SCOPED_TRACE(c.timeBase);
        // The same chapter file path is rewritten for each time base.
        const std::string file = dir.file("chapters.xml");
        test::writeText(file, chapterXml(tidewaterChapters(c.timeBase).marks, "en"));
        const sample::CommandResult result = muxWithChapters(file);
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(storedStarts(), c.starts);
        EXPECT_EQ(identify(dir.file("out.mkv"))["chapters"][0]["num_entries"], 4);
    }
}

// Names with XML special characters come back unchanged, so they must have been escaped in the
// file. The stray 0xFF byte and the 0x01 control character arrive as a single U+FFFD (EF BF BD).
// An empty name stays empty. The language "FR" appears in lower case in ChapLanguageIETF.
TEST_F(ChapterXmlPeer, NamesThatNeedEscapingOrCleaningArriveAsText) {
    const std::vector<ChapterMark> marks = {
        {0, "Fish & Chips <Part \"1\">"},
        {1500, "Caf\xC3\xA9 \xFF\x01Noir"},  // UTF-8, a stray byte, a control character
        {3000, ""},
    };
    const std::string file = dir.file("chapters.xml");
    test::writeText(file, chapterXml(marks, "FR"));
    const sample::CommandResult result = muxWithChapters(file);
    ASSERT_EQ(result.status, 0) << result.output;

    const sample::CommandResult stored =
        sample::runCommand("mkvextract " + shellQuote(dir.file("out.mkv")) + " chapters -");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(stored.output.c_str())) << stored.output;
    std::vector<std::string> names;
    std::vector<std::string> languages;
    for (const pugi::xpath_node& node : document.select_nodes("//ChapterDisplay")) {
        names.push_back(node.node().child("ChapterString").text().get());
        // ChapLanguageIETF is read, not the older language element.
        languages.push_back(node.node().child("ChapLanguageIETF").text().get());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fish & Chips <Part \"1\">",
                                               "Caf\xC3\xA9 \xEF\xBF\xBDNoir", ""}));
    EXPECT_EQ(languages, (std::vector<std::string>{"fr", "fr", "fr"}));
}

// The undamaged file is muxed first, so any failure of the damaged copies comes from the damage
// alone.
TEST_F(ChapterXmlPeer, MkvmergeRefusesABrokenChapterFile) {
    std::string xml = chapterXml({{0, "One"}, {1000, "Two"}}, "en");
    const std::string whole = dir.file("whole.xml");
    test::writeText(whole, xml);
    ASSERT_EQ(muxWithChapters(whole).status, 0);

    // Cut before the closing tags, and a time that is no time.
    const std::string cut = dir.file("cut.xml");
    // Everything from "</EditionEntry>" on is dropped, leaving unclosed elements.
    test::writeText(cut, xml.substr(0, xml.find("</EditionEntry>")));
    EXPECT_NE(muxWithChapters(cut).status, 0);
    const std::string badTime = dir.file("bad_time.xml");
    // The 1000 ms chapter is written as "00:00:01.000000000", which is 18 characters. It is
    // replaced with a comma instead of the dot and a trailing "x".
    xml.replace(xml.find("00:00:01.000000000"), 18, "00:00:01,000000000x");
    test::writeText(badTime, xml);
    EXPECT_NE(muxWithChapters(badTime).status, 0);
}

}  // namespace
}  // namespace tarnwick
