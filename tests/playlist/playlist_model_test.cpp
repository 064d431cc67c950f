// The playlist model: what a real-shaped playlist gives, the refusals, and
// the odd values that are skipped and noted.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "commands/read_xpl.h"
#include "playlist/playlist_reader.h"
#include "sample/sample_disc.h"
#include "tests/playlist/playlist_samples.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/system_reasons.h"

namespace tarnwick {
namespace {

using Strings = std::vector<std::string>;
using Ms = std::optional<std::int64_t>;

// Collects each chapter's titleTimeBegin milliseconds in chapter order. A chapter whose time could
// not be converted contributes std::nullopt rather than being dropped, so a count mismatch shows a
// lost chapter.
std::vector<Ms> chapterMs(const Title& title) {
    std::vector<Ms> ms;
    for (const Chapter& chapter : title.chapters) {
        ms.push_back(chapter.titleTimeBegin.ms);
    }
    return ms;
}

// Gathers label() of each track in the order given, so a whole track list can be checked against
// one Strings literal.
Strings labels(const std::vector<Track>& tracks) {
    Strings result;
    for (const Track& track : tracks) {
        result.push_back(track.label());
    }
    return result;
}

// Gathers each track's language in order. Tracks without one give an empty string, as the video
// track does in the real-shaped playlist.
Strings languages(const std::vector<Track>& tracks) {
    Strings result;
    for (const Track& track : tracks) {
        result.push_back(track.language);
    }
    return result;
}

// Formats every note as "line: text" so that a single equality checks both where a note was raised
// and its exact wording, in the order the playlist keeps them.
Strings noteTexts(const Playlist& playlist) {
    Strings texts;
    for (const PlaylistNote& note : playlist.notes) {
        texts.push_back(std::to_string(note.line) + ": " + note.text);
    }
    return texts;
}

// The tidewater sample must parse with no notes at all, so every value in it is expected to be
// usable and every field below comes straight from it.
TEST(PlaylistModel, RealShapedPlaylist) {
    const Playlist playlist = parsePlaylist(test::tidewaterPlaylist("60fps"), "VPLST000.XPL");
    EXPECT_EQ(noteTexts(playlist), Strings{});
    EXPECT_EQ(playlist.displayName, "TIDEWATER");
    EXPECT_EQ(playlist.timeBase, "60fps");
    EXPECT_EQ(playlist.framesPerSecond, 60);
    EXPECT_EQ(playlist.defaultLanguage, "en");
    // The FirstPlayTitle is no Title.
    ASSERT_EQ(playlist.titles.size(), 2u);

    const Title& feature = playlist.titles[0];
    EXPECT_EQ(feature.number, 1);
    EXPECT_EQ(feature.id, "Feature");
    EXPECT_EQ(feature.displayName, "Tidewater");
    EXPECT_EQ(feature.titleDuration.text, "02:11:40:20");
    ASSERT_EQ(feature.clips.size(), 2u);
    // The second clip carries both a title time and a clip time, which makes it the one that
    // exercises clipTimeBegin.
    const Clip& second = feature.clips[1];
    EXPECT_EQ(second.src, "file:///dvddisc/HVDVD_TS/FEATURE_2.MAP");
    EXPECT_EQ(second.evoName, "FEATURE_2.EVO");
    EXPECT_EQ(second.evoBase(), "FEATURE_2");
    EXPECT_EQ(second.titleTimeBegin.text, "01:05:00:01");
    ASSERT_TRUE(second.clipTimeBegin.has_value());
    EXPECT_EQ(second.clipTimeBegin->text, "00:00:00:12");
    // A clip that omits clipTimeBegin has an empty optional, not a zero time.
    EXPECT_FALSE(feature.clips[0].clipTimeBegin.has_value());
    // Each of the feature's clips carries six tracks. listedTracks still gives six, not twelve,
    // because it keeps each stream once.
    EXPECT_EQ(second.tracks.size(), 6u);

    // Each clip repeats the tracks; the title lists each stream once.
    const std::vector<Track> tracks = listedTracks(feature);
    EXPECT_EQ(labels(tracks),
              (Strings{"VC-1.stream.0", "DD+.6ch.stream.00.English",
                       "DTS-HD.6ch.stream.01.Francais", "DD+.2ch.stream.03.Commentary",
                       "8bitRLE.stream.00.Deutsch", "8bitRLE.stream.02.Espanol"}));
    // Audio 1 and 3 and both subtitles take the navigation's language by
    // track number and kind (audio track 1 is en, subtitle track 1 de);
    // audio 2 has its own; "EN:01" is en.
    EXPECT_EQ(languages(tracks), (Strings{"", "en", "fr", "en", "de", "es"}));
    // langcode keeps the written text, suffix included, while language holds only the bare code
    // "fr".
    EXPECT_EQ(tracks[2].langcode, "fr:00");
    // The commentary audio is stream 4 but track 3. The two digits in its label, 03, match slot()
    // and not streamNumber.
    EXPECT_EQ(tracks[3].streamNumber, 4);
    EXPECT_EQ(tracks[3].track, 3);
    EXPECT_EQ(tracks[3].slot(), 3);
    EXPECT_EQ(tracks[3].mediaAttr, 3);
    // The feature's TrackNavigationList yields five entries. These are what the audio and subtitle
    // tracks without their own langcode take their language from.
    EXPECT_EQ(feature.navigation.size(), 5u);

    Strings chapterNames;
    for (const Chapter& chapter : feature.chapters) {
        chapterNames.push_back(chapter.titleTimeBegin.text + " " + chapter.displayName);
    }
    EXPECT_EQ(chapterNames, (Strings{"00:00:00:00 Low Water", "00:12:34:12 The Quay",
                                     "01:05:00:01 Turning Tide", "02:00:00:23 High Water"}));

    // The second title is numbered 2 and lists only its own two streams.
    const Title& extras = playlist.titles[1];
    EXPECT_EQ(extras.number, 2);
    EXPECT_EQ(labels(listedTracks(extras)),
              (Strings{"VC-1.stream.0", "DD+.2ch.stream.00.English"}));
}

// The empty timeBase is used because look-ups do not depend on the rate.
TEST(PlaylistModel, LooksTitlesUpBySourceAndNumber) {
    const Playlist playlist = parsePlaylist(test::tidewaterPlaylist(""), "VPLST000.XPL");
    const Title& feature = playlist.titles[0];
    const Title& extras = playlist.titles[1];
    EXPECT_EQ(titleForEvo(playlist, "FEATURE_1"), &feature);
    EXPECT_EQ(titleForEvo(playlist, "FEATURE_2"), &feature);
    // The match on a clip's base name ignores case.
    EXPECT_EQ(titleForEvo(playlist, "feature_1"), &feature);
    EXPECT_EQ(titleForEvo(playlist, "BTS_2"), &extras);
    // The continuation's mark and the file name with its extension are no
    // clip's base name.
    EXPECT_EQ(titleForEvo(playlist, "FEATURE_1_2"), nullptr);
    // Only the base name without ".EVO" matches.
    EXPECT_EQ(titleForEvo(playlist, "FEATURE_1.EVO"), nullptr);
    EXPECT_EQ(titleForEvo(playlist, "LOGO"), nullptr);  // the FirstPlayTitle's
    // An empty name finds nothing, even where a clip has no usable src, as the odd-values test
    // also checks.
    EXPECT_EQ(titleForEvo(playlist, ""), nullptr);
    // titleByNumber goes by Title::number, and number 3 is absent, so it gives nullptr rather than
    // the last title.
    EXPECT_EQ(titleByNumber(playlist, 2), &extras);
    EXPECT_EQ(titleByNumber(playlist, 3), nullptr);

    // The clips' order as written, not as sorted.
    EXPECT_EQ(clipFiles(feature), (Strings{"FEATURE_1.EVO", "FEATURE_2.EVO"}));
    // INTERVIEW comes before BTS_1 because clipFiles keeps document order.
    EXPECT_EQ(clipFiles(extras), (Strings{"INTERVIEW.EVO", "BTS_1.EVO", "BTS_2.EVO"}));
}

// Milliseconds worked out by hand: HH:MM:SS is whole seconds, FF frames are
// FF * 1000 / rate ms, rounded to the nearest, a half upwards.
TEST(PlaylistModel, TimesInMillisecondsForEachTimeBase) {
    // One row per time base, with the sample's fixed time codes (noted beside each field)
    // converted by hand at that rate.
    struct Case {
        std::string timeBase;
        int framesPerSecond;
        std::vector<Ms> chapters;  // 00:00:00:00, 00:12:34:12, 01:05:00:01, 02:00:00:23
        Ms duration;               // 02:11:40:20
        Ms secondClipBegin;        // 01:05:00:01
        Ms secondClipTime;         // 00:00:00:12
    };
    const Case cases[] = {
        // 12/60 s = 200 ms; 1/60 s = 16.67 -> 17; 23/60 s = 383.33 -> 383;
        // 20/60 s = 333.33 -> 333. 12:34 = 754 s, 1:05:00 = 3900 s,
        // 2:00:00 = 7200 s, 2:11:40 = 7900 s.
        {"60fps", 60, {0, 754'200, 3'900'017, 7'200'383}, 7'900'333, 3'900'017, 200},
        // Without a timeBase the title set counts 60 frames a second.
        {"", 60, {0, 754'200, 3'900'017, 7'200'383}, 7'900'333, 3'900'017, 200},
        // 12/50 s = 240 ms; 1/50 = 20; 23/50 = 460; 20/50 = 400.
        {"50fps", 50, {0, 754'240, 3'900'020, 7'200'460}, 7'900'400, 3'900'020, 240},
        // 12/24 s = 500 ms; 1/24 = 41.67 -> 42; 23/24 = 958.33 -> 958;
        // 20/24 = 833.33 -> 833.
        {"24fps", 24, {0, 754'500, 3'900'042, 7'200'958}, 7'900'833, 3'900'042, 500},
    };
    // Each rate re-parses the same sample text, so only framesPerSecond differs between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE("timeBase \"" + c.timeBase + "\"");
        // The second argument is only the name used in messages, so "x" suffices here.
        const Playlist playlist = parsePlaylist(test::tidewaterPlaylist(c.timeBase), "x");
        EXPECT_EQ(playlist.framesPerSecond, c.framesPerSecond);
        const Title& feature = playlist.titles[0];
        EXPECT_EQ(chapterMs(feature), c.chapters);
        EXPECT_EQ(feature.titleDuration.ms, c.duration);
        EXPECT_EQ(feature.clips[1].titleTimeBegin.ms, c.secondClipBegin);
        // The first clip ends exactly where the second begins, so both convert 01:05:00:01 to the
        // same value.
        EXPECT_EQ(feature.clips[0].titleTimeEnd.ms, c.secondClipBegin);
        EXPECT_EQ(feature.clips[1].clipTimeBegin->ms, c.secondClipTime);
        // A time with frame 00 is whole seconds: 30 min = 1800 s, giving 1,800,000 ms at every
        // rate.
        EXPECT_EQ(playlist.titles[1].clips[2].titleTimeEnd.ms, 1'800'000);  // 00:30:00:00
        EXPECT_EQ(noteTexts(playlist), Strings{});
    }
}

TEST(PlaylistTime, TimeCodesAndTimeBases) {
    struct Case {
        const char* text;
        int framesPerSecond;
        Ms ms;
    };
    // Accepted codes have four colon-separated decimal fields. Hours may reach 999, minutes and
    // seconds stay below 60, and frames stay below the rate. For example, 1:02:03:04 at 50 gives
    // 3600+120+3 = 3723 s plus 4*1000/50 = 80 ms, so 3,723,080. A rate of 0 gives no value rather
    // than a division.
    const Case cases[] = {
        {"00:00:00:01", 80, 13},        // 12.5 ms: a half goes up
        {"00:00:00:03", 80, 38},        // 37.5 ms
        {"00:00:00:59", 60, 983},       // 983.33 ms
        {"1:02:03:04", 50, 3'723'080},  // 3723 s and 4/50 s; single digits are read
        {"999:59:59:00", 60, 3'599'999'000},
        {"00:00:00:999", 1000, 999},
        {" 00:00:01:00 ", 60, 1000},        // blanks around it
        {"00:00:00:60", 60, std::nullopt},  // a frame beyond the second
        {"00:00:00:24", 24, std::nullopt},
        {"00:00:60:00", 60, std::nullopt},
        {"00:60:00:00", 60, std::nullopt},
        {"1000:00:00:00", 60, std::nullopt},
        {"00:00:00", 60, std::nullopt},
        {"00:00:00:00:00", 60, std::nullopt},
        {"00::00:00", 60, std::nullopt},
        {"-1:00:00:00", 60, std::nullopt},
        {"00:00:00:0x", 60, std::nullopt},
        {"00:00:00.00", 60, std::nullopt},
        {"", 60, std::nullopt},
        {"00:00:00:00", 0, std::nullopt},
    };
    // The streamed text names the code and rate, since the cases have no trace of their own.
    for (const Case& c : cases) {
        EXPECT_EQ(timeCodeToMs(c.text, c.framesPerSecond), c.ms)
            << '"' << c.text << "\" at " << c.framesPerSecond;
    }

    // As the cases show, a whole number from 1 to 1000 is accepted, with or without "fps" in any
    // case and with blanks around it or before the suffix. Fractions, signs, zero, values above
    // 1000, a missing number and any other trailing word are refused.
    const std::pair<const char*, std::optional<int>> bases[] = {
        {"60fps", 60},  {"50fps", 50},     {"24fps", 24},     {" 25 FPS ", 25},
        {"30", 30},     {"1000fps", 1000}, {"23.976fps", {}}, {"29.97", {}},
        {"0fps", {}},   {"1001fps", {}},   {"fps", {}},       {"", {}},
        {"60fpsx", {}}, {"-60fps", {}},    {"60 frames", {}}, {"99999999fps", {}},
    };
    // Structured binding over the pairs, with std::nullopt written as {} for the refused texts.
    for (const auto& [text, rate] : bases) {
        EXPECT_EQ(parseTimeBase(text), rate) << '"' << text << '"';
    }
}

TEST(PlaylistModel, LanguageCodes) {
    // Going by these cases, the result is the part before a colon, trimmed and lower-cased, kept
    // only when it is two or three letters. "en-US", "e1:00", ":en" and "*" give an empty
    // language.
    const std::pair<const char*, const char*> cases[] = {
        {"en:00", "en"}, {"EN:01", "en"}, {" fr ", "fr"}, {"deu", "deu"},
        {"ja:", "ja"},   {"", ""},        {"*", ""},      {"e", ""},
        {"english", ""}, {"en-US", ""},   {"e1:00", ""},  {":en", ""},
    };
    for (const auto& [langcode, language] : cases) {
        EXPECT_EQ(languageOf(langcode), language) << '"' << langcode << '"';
    }
}

// The labels are those that "Read XPL" captions the boxes with, for the
// title that plays FEATURE_1.
TEST(PlaylistModel, LabelsAreThoseOfReadXpl) {
    // Both samples run through the whole command, each in a fresh disc fixture so that host lines
    // from one run cannot leak into the other.
    for (const std::string& text : {test::harbourPlaylist(), test::tidewaterPlaylist("50fps")}) {
        test::DiscFixture disc;
        const std::string path = (disc.dir.path() / "ADV_OBJ" / "VPLST000.XPL").string();
        test::writeText(path, text);
        disc.choose(disc.videoFolder() + "/FEATURE_1.EVO");
        // The two-argument form runs the command with its default read options, unlike the memory
        // test's explicit budget.
        readXplCommand(disc.state, disc.host);
        Strings found;
        // Only lines ending in " found!" are kept. rfind takes the last occurrence, and the text
        // before it is the label the command printed.
        for (const std::string& line : disc.host.lines) {
            const std::size_t at = line.rfind(" found!");
            if (at != std::string::npos) {
                found.push_back(line.substr(0, at));
            }
        }
        // The same file is read again directly, without the command, so the command's labels are
        // compared against the model's own.
        const Playlist playlist = readPlaylist(path);
        const Title* title = titleForEvo(playlist, "FEATURE_1");
        ASSERT_NE(title, nullptr);
        // The labels must match in content and in order.
        EXPECT_EQ(labels(listedTracks(*title)), found);
        // Requiring at least six prevents two empty lists from passing as equal.
        EXPECT_GE(found.size(), 6u);
    }
}

TEST(PlaylistModel, ReadsTheSampleDisc) {
    sample::TempDir dir("tarnwick_plmodel");
    const auto disc = sample::writeSampleDisc(dir.path() / "disc", 6);
    const Playlist playlist = readPlaylist(disc.playlist.string());
    // The look-up uses the stem of FEATURE_1's path, its name without the extension.
    const Title* title = titleForEvo(playlist, disc.feature1.stem().string());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->number, 2);  // its titleNumber
    EXPECT_EQ(title->displayName, "The Sample Feature");
    EXPECT_EQ(clipFiles(*title), (Strings{"FEATURE_1.EVO", "FEATURE_2.EVO"}));
    // A chapter every 2 s, counted at the default 60 frames a second.
    EXPECT_EQ(chapterMs(*title), (std::vector<Ms>{0, 2000, 4000}));
    // Nine distinct streams are listed for the feature; the sixth is the MLP audio, whose label
    // ends with the bare code "en".
    EXPECT_EQ(listedTracks(*title).size(), 9u);
    EXPECT_EQ(listedTracks(*title)[5].label(), "MLP.6ch.stream.04.en");
}

// Every malformed text must raise CommandError with a fixed prefix naming the file and a suffix
// naming the line.
TEST(PlaylistModel, MalformedXmlNamesTheLine) {
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Playlist>\n";
    const Case cases[] = {
        {"end tag of another element", head + "  <TitleSet>\n    <Title>\n  </TitleSet>\n", 5},
        {"attribute without quotes", head + "  <TitleSet>\n    <Title id=Main>\n", 4},
        {"unclosed attribute value",
         head + "  <TitleSet timeBase=\"60fps>\n  </TitleSet>\n</Playlist>\n", 3},
        // Where the text ends: the last line.
        {"document cut short", head + "  <TitleSet>\n    <Title>\n", 4},
        {"second root element", head + "</Playlist>\n<Playlist>\n</Playlist>\n", 4},
        {"empty file", "", 1},
        {"no root element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parsePlaylist(c.text, "/disc/ADV_OBJ/VPLST000.XPL");
            // Reached only when parsing throws nothing, which turns a silent acceptance into a
            // failure.
            ADD_FAILURE() << "no error";
        } catch (const CommandError& error) {
            const std::string message = error.what();
            // rfind with start position 0 is a starts-with check, so the prefix must open the
            // message.
            EXPECT_EQ(message.rfind("Playlist \"/disc/ADV_OBJ/VPLST000.XPL\" is not well-formed "
                                    "XML: ",
                                    0),
                      0u)
                << message;
            // std::string::ends_with (C++20) pins the line number as the message's last words.
            EXPECT_TRUE(message.ends_with(" at line " + std::to_string(c.line))) << message;
        }
    }
}

TEST(PlaylistModel, RefusesWhatIsNoPlaylistFile) {
    sample::TempDir dir("tarnwick_plmodel");
    const std::string path = dir.file("VPLST000.XPL");
    // Turns a CommandError into its text, or "no error", so each refusal can be compared as a
    // string. Other exceptions still propagate and fail the test.
    auto errorOf = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const CommandError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    // The file has not been written yet. The reason's wording comes from the support helper, so
    // the expectation holds on whatever platform the test runs on.
    EXPECT_EQ(errorOf([&] { readPlaylist(path); }),
              "Cannot open file \"" + path + "\". " + test::noSuchFileReason());

    test::writeText(path, "<?xml version=\"1.0\"?>\n<Manifest/>\n");
    EXPECT_EQ(errorOf([&] { readPlaylist(path); }),
              "Playlist \"" + path + "\" is not a playlist: its root element is <Manifest>");

    // The explicit length 6 keeps the embedded zero bytes, which a plain literal would cut at the
    // first one.
    test::writeText(path, std::string("\xFF\xFE<\0P\0", 6));
    EXPECT_EQ(errorOf([&] { readPlaylist(path); }), "Playlist \"" + path + "\" is not UTF-8 text");

    test::writeText(path, test::tidewaterPlaylist("60fps"));
    // The message names the file's real size, taken from the same text, against the 1000-byte
    // limit passed as the second argument.
    const auto size = std::to_string(test::tidewaterPlaylist("60fps").size());
    EXPECT_EQ(errorOf([&] { readPlaylist(path, 1000); }),
              "Playlist \"" + path + "\" is too large: " + size + " bytes, at most 1000 are read");
    {
        // Another reader holds the file, as a running pass holds its source.
        InputFile holder(path);
        EXPECT_EQ(errorOf([&] { readPlaylist(path); }),
                  "Cannot open file \"" + path + "\". " + test::fileInUseReason());
    }
    // Once released, reading the file gives the same Playlist as parsing its text under the same
    // name, which relies on Playlist comparing equal field by field.
    EXPECT_EQ(readPlaylist(path), parsePlaylist(test::tidewaterPlaylist("60fps"), path));

    // A byte-order mark of UTF-8 and a namespace prefix are fine.
    test::writeText(path,
                    "\xEF\xBB\xBF<hd:Playlist xmlns:hd=\"http://www.dvdforum.org/2005/HDDVDVideo/"
                    "Playlist\"><hd:TitleSet><hd:Title titleNumber=\"7\"/></hd:TitleSet>"
                    "</hd:Playlist>");
    // With the byte-order mark skipped and the hd: prefix ignored, the prefixed title parses
    // normally and keeps titleNumber 7.
    const Playlist prefixed = readPlaylist(path);
    ASSERT_EQ(prefixed.titles.size(), 1u);
    EXPECT_EQ(prefixed.titles[0].number, 7);
}

// Odd values inside a title: each case is read into the title below, in
// place of BODY, and must give a clean skip with a note (or no note when
// nothing was lost).
TEST(PlaylistModel, OddValuesAreSkippedAndNoted) {
    // timeBase defaults to 60fps; only the last two cases change it.
    struct Case {
        const char* body;
        std::function<void(const Playlist&)> check;
        const char* note;  // nullptr: no note
        const char* timeBase = "60fps";
    };
    // Tracks of the first clip of the first title. at() throws rather than reading past an empty
    // list, so a missing clip fails loudly.
    auto audio = [](const Playlist& p) { return p.titles.at(0).clips.at(0).tracks; };
    // Wraps the inner elements in a clip whose src names a .MAP file, so the only odd values are
    // the ones under test.
    auto clip = [](const char* inner) {
        return std::string("<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/A.MAP\">") +
               inner + "</PrimaryAudioVideoClip>";
    };
    auto noTracks = [&](const Playlist& p) { EXPECT_TRUE(audio(p).empty()); };
    const std::string s17 = clip("<Audio streamNumber=\"17\" mediaAttr=\"1\"/>");
    const std::string s0 = clip("<Audio streamNumber=\"0\" mediaAttr=\"1\"/>");
    const std::string sNone = clip("<Audio mediaAttr=\"1\"/>");
    const std::string sText = clip("<Subtitle streamNumber=\"one\" mediaAttr=\"1\"/>");
    const std::string sHex = clip("<Audio streamNumber=\"$0A\" mediaAttr=\"1\"/>");
    // Seventy nines; the expected note quotes only the first 60, followed by "...".
    const std::string sLong =
        clip(("<Audio streamNumber=\"" + std::string(70, '9') + "\" mediaAttr=\"1\"/>").c_str());
    const std::string longNote = "Audio: streamNumber \"" + std::string(60, '9') +
                                 "...\" is not 1 to 16; the track is skipped";
    const std::string v0 = clip("<Video track=\"0\" mediaAttr=\"1\"/>");
    const std::string vNone = clip("<Video mediaAttr=\"1\"/>");
    const std::string m9 = clip("<Video track=\"1\" mediaAttr=\"9\"/>");
    // The attribute list defines only audio item 1, so mediaAttr 5 finds no codec and the label
    // begins with the dot. Its description "x" still ends the label.
    const std::string m5 = clip("<Audio streamNumber=\"1\" mediaAttr=\"5\" description=\"x\"/>");
    // mediaAttr 1 still supplies DD+ and 6ch, but the unusable track becomes 0, so the label has
    // no language at its end.
    const std::string t99 = clip("<Audio track=\"99\" streamNumber=\"1\" mediaAttr=\"1\"/>");
    const std::string badLang =
        clip("<Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" langcode=\"english\"/>") +
        "<TrackNavigationList><AudioTrack track=\"1\" langcode=\"it:00\"/></TrackNavigationList>";
    const std::string ownLang =
        clip("<Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" langcode=\"EN:00\"/>") +
        "<TrackNavigationList><AudioTrack track=\"1\" langcode=\"it:00\"/></TrackNavigationList>";
    // The only navigation entry is skipped, so the track is left without any language.
    const std::string navBad = clip("<Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\"/>") +
                               "<TrackNavigationList><AudioTrack track=\"x\" langcode=\"it:00\"/>"
                               "</TrackNavigationList>";
    const std::string noSrc = "<PrimaryAudioVideoClip titleTimeBegin=\"00:00:00:00\"/>";
    const std::string evoSrc = "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/A.EVO\"/>";
    // A lower-case name behind a backslash path still yields a file, b_1.EVO.
    const std::string lowerSrc = "<PrimaryAudioVideoClip src=\"HVDVD_TS\\b_1.map\"/>";
    const std::string badTime =
        "<ChapterList><Chapter titleTimeBegin=\"00:61:00:00\" displayName=\"A\"/></ChapterList>";
    const std::string badFrame =
        "<ChapterList><Chapter titleTimeBegin=\"00:00:01:60\"/></ChapterList>";
    const std::string noBegin =
        "<ChapterList><Chapter displayName=\"A\"/>"
        "<Chapter titleTimeBegin=\"00:00:01:00\"/></ChapterList>";
    const std::string chapters =
        "<ChapterList><Chapter titleTimeBegin=\"00:00:01:30\" displayName=\"A\"/></ChapterList>";

    const Case cases[] = {
        {s17.c_str(), noTracks, "Audio: streamNumber \"17\" is not 1 to 16; the track is skipped"},
        {s0.c_str(), noTracks, "Audio: streamNumber \"0\" is not 1 to 16; the track is skipped"},
        {sNone.c_str(), noTracks, "Audio: no streamNumber; the track is skipped"},
        {sText.c_str(), noTracks,
         "Subtitle: streamNumber \"one\" is not 1 to 16; the track is skipped"},
        // A long value is quoted cut short.
        {sLong.c_str(), noTracks, longNote.c_str()},
        // Numbers are read as "Read XPL" reads them, hexadecimal included.
        {sHex.c_str(), [&](const Playlist& p) { EXPECT_EQ(audio(p).at(0).streamNumber, 10); },
         nullptr},
        {v0.c_str(), noTracks, "Video: track \"0\" is not 1 to 16; the track is skipped"},
        {vNone.c_str(), noTracks, "Video: no track; the track is skipped"},
        {m9.c_str(), noTracks, "Video: mediaAttr \"9\" is not 1 to 8; the track is skipped"},
        {m5.c_str(), [&](const Playlist& p) { EXPECT_EQ(audio(p).at(0).label(), ".stream.00.x"); },
         "Audio: mediaAttr 5 names no attribute item with a codec; the label has none"},
        {t99.c_str(),
         [&](const Playlist& p) {
             EXPECT_EQ(audio(p).at(0).track, 0);
             // DD+ and 6ch come from audio item 1. With no track there is no navigation language,
             // so the label ends at its final dot.
             EXPECT_EQ(audio(p).at(0).label(), "DD+.6ch.stream.00.");
         },
         "Audio: track \"99\" is not 1 to 16; the track has no navigation language"},
        // An unusable own langcode gives way to the navigation's.
        {badLang.c_str(), [&](const Playlist& p) { EXPECT_EQ(audio(p).at(0).language, "it"); },
         "Audio: langcode \"english\" names no language; it is left out"},
        // A usable own langcode wins over the navigation's.
        {ownLang.c_str(), [&](const Playlist& p) { EXPECT_EQ(audio(p).at(0).language, "en"); },
         nullptr},
        {navBad.c_str(),
         [&](const Playlist& p) {
             EXPECT_EQ(audio(p).at(0).language, "");
             // The skipped entry leaves the title's navigation empty.
             EXPECT_EQ(p.titles[0].navigation.size(), 0u);
         },
         "AudioTrack: track \"x\" is not 1 to 16; the entry is skipped"},
        {noSrc.c_str(),
         [](const Playlist& p) {
             // The clip is kept but contributes no file name, and the empty name still finds no
             // title.
             EXPECT_EQ(p.titles[0].clips.size(), 1u);
             EXPECT_EQ(clipFiles(p.titles[0]), Strings{});
             EXPECT_EQ(titleForEvo(p, ""), nullptr);
         },
         "PrimaryAudioVideoClip: src \"\" names no .MAP file; the clip plays no EVO file"},
        {evoSrc.c_str(), [](const Playlist& p) { EXPECT_EQ(clipFiles(p.titles[0]), Strings{}); },
         "PrimaryAudioVideoClip: src \"file:///dvddisc/HVDVD_TS/A.EVO\" names no .MAP file; "
         "the clip plays no EVO file"},
        {lowerSrc.c_str(),
         [](const Playlist& p) {
             EXPECT_EQ(clipFiles(p.titles[0]), Strings{"b_1.EVO"});
             // Looking up the upper-case B_1 finds the title, as base names are compared without
             // case.
             EXPECT_EQ(titleForEvo(p, "B_1"), &p.titles[0]);
         },
         nullptr},
        {badTime.c_str(),
         [](const Playlist& p) {
             // The unreadable time keeps its text with no milliseconds instead of dropping the
             // chapter.
             EXPECT_EQ(p.titles[0].chapters.at(0).titleTimeBegin,
                       (PlaylistTime{"00:61:00:00", std::nullopt}));
         },
         "Chapter: titleTimeBegin \"00:61:00:00\" is not a time of 60 frames a second; it has "
         "no milliseconds"},
        // The displayName of a chapter that has none stays empty.
        {badFrame.c_str(),
         [](const Playlist& p) { EXPECT_EQ(p.titles[0].chapters.at(0).displayName, ""); },
         "Chapter: titleTimeBegin \"00:00:01:60\" is not a time of 60 frames a second; it has "
         "no milliseconds"},
        {noBegin.c_str(),
         [](const Playlist& p) { EXPECT_EQ(chapterMs(p.titles[0]), (std::vector<Ms>{1000})); },
         "Chapter: no titleTimeBegin; the chapter is skipped"},
        {chapters.c_str(),
         [](const Playlist& p) {
             // With an unusable timeBase there is no rate, so even a valid-looking time code has
             // no milliseconds.
             EXPECT_EQ(p.framesPerSecond, std::nullopt);
             EXPECT_EQ(chapterMs(p.titles[0]), (std::vector<Ms>{std::nullopt}));
         },
         "TitleSet: timeBase \"29.97fps\" is not a whole number of frames a second; times have "
         "no milliseconds",
         "29.97fps"},
        // 30 frames at 24 a second: no such frame.
        {chapters.c_str(),
         [](const Playlist& p) {
             // Frame 30 at 24 a second is beyond the second, so the time has no value.
             EXPECT_EQ(chapterMs(p.titles[0]), (std::vector<Ms>{std::nullopt}));
         },
         "Chapter: titleTimeBegin \"00:00:01:30\" is not a time of 24 frames a second; it has "
         "no milliseconds",
         "24fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string text =
            std::string(
                "<Playlist>\n<MediaAttributeList>\n"
                "<VideoAttributeItem index=\"1\" codec=\"VC-1\"/>\n"
                "<AudioAttributeItem index=\"1\" codec=\"DD+\" channels=\"6\"/>\n"
                "<SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
                "</MediaAttributeList>\n<TitleSet timeBase=\"") +
            c.timeBase + "\">\n<Title>\n" + c.body + "\n</Title>\n</TitleSet>\n</Playlist>\n";
        const Playlist playlist = parsePlaylist(text, "x");
        ASSERT_EQ(playlist.titles.size(), 1u);
        // Each case's own check runs before the notes are compared.
        c.check(playlist);
        if (c.note) {
            // The body stands on line 9.
            EXPECT_EQ(noteTexts(playlist),
                      Strings{std::string(c.timeBase) == "29.97fps" ? std::string("7: ") + c.note
                                                                    : std::string("9: ") + c.note});
        } else {
            EXPECT_EQ(noteTexts(playlist), Strings{});
        }
    }
}

TEST(PlaylistModel, OddItemsAndTitleNumbers) {
    // Audio items 9 and the unindexed one are skipped, the duplicate index 2 replaces the earlier
    // one, and the second TitleSet is ignored. All of this happens within one parse.
    const Playlist playlist = parsePlaylist(
        "<Playlist>\n"
        "<MediaAttributeList>\n"
        "<AudioAttributeItem index=\"9\" codec=\"BAD\"/>\n"
        "<AudioAttributeItem codec=\"BAD\"/>\n"
        "<AudioAttributeItem index=\"2\" codec=\"LPCM\"/>\n"
        "<AudioAttributeItem index=\"2\" codec=\"MLP\" channels=\"8\"/>\n"
        "</MediaAttributeList>\n"
        "<TitleSet>\n"
        "<Title titleNumber=\"0\"/>\n"
        "<Title/>\n"
        "<Title titleNumber=\"5\"/>\n"
        "<Title titleNumber=\"5\"/>\n"
        "</TitleSet>\n"
        "<TitleSet><Title titleNumber=\"9\"/></TitleSet>\n"
        "</Playlist>\n",
        "x");
    // Index 2 is read at position 1, so positions count from zero. The later MLP item with 8
    // channels replaced LPCM without a note.
    EXPECT_EQ(playlist.codecs.names.at(StreamKind::Audio, 1), "MLP.8ch");  // the later item wins
    // Position 0 stays empty because neither of the two invalid items reached it.
    EXPECT_EQ(playlist.codecs.names.at(StreamKind::Audio, 0), "");
    std::vector<int> numbers;
    for (const Title& title : playlist.titles) {
        numbers.push_back(title.number);
    }
    // Numbered by place where the own number is unusable.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 5, 5}));
    // Of the two titles numbered 5, the look-up returns the first, at index 2.
    EXPECT_EQ(titleByNumber(playlist, 5), &playlist.titles[2]);
    EXPECT_EQ(noteTexts(playlist),
              (Strings{"3: AudioAttributeItem: index \"9\" is not 1 to 8; the item is skipped",
                       "4: AudioAttributeItem: no index; the item is skipped",
                       "9: Title: titleNumber \"0\" is not 1 or more; the title is numbered by "
                       "its place, 1",
                       "12: Title: number 5 is taken already; a look-up by number finds the first",
                       "14: TitleSet: a second title set is ignored"}));
}

}  // namespace
}  // namespace tarnwick
