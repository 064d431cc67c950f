/*
 * Tests the Read XPL command end to end. Each case writes a playlist into the fixture disc at
 * ADV_OBJ/VPLST000.XPL, chooses an EVO file under HVDVD_TS as source and runs readXplCommand. It
 * then checks the host's log lines and status entries, the tag list, the tree, the stream boxes
 * and the listed-track table. Some cases first run Read EVO on muxed sample files, so the command
 * meets boxes and codes an earlier pass left behind. One case runs the demux afterwards to show
 * which ticked boxes become files, and errors are checked as CommandError messages together with
 * the state left behind.
 */
#include "commands/read_xpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "commands/demux_command.h"
#include "commands/read_evo.h"
#include "commands/source_selection.h"
#include "tests/playlist/playlist_samples.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/system_reasons.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using sample::operator+;
using Status = test::RecordingHost::StatusText;

// Builds the expected children of a tree node from plain texts through topLevelNodes, which keeps
// the expectations short.
std::vector<TreeNode> leaves(const Lines& texts) {
    return topLevelNodes(texts);
}

// The tree the no-source case expects after XPLadj and the command have run.
const std::vector<TreeNode> kDesignTree = leaves({"Video", "Audio", "Subpicture", "Chapter"});

class ReadXpl : public testing::Test, public test::DiscFixture {
  protected:
    // chooseSource points the command at this path, so the file each test writes here is the one
    // that is read.
    std::string playlistPath() const { return (dir.path() / "ADV_OBJ" / "VPLST000.XPL").string(); }
    void writePlaylist(const std::string& text) { test::writeText(playlistPath(), text); }
    // Chooses HVDVD_TS/<name> as the source, which points eXPLfile at the playlist.
    void chooseSource(const std::string& name) { choose(videoFolder() + kPathSeparator + name); }
    void readXpl(const XplReadSettings& settings = {}) { readXplCommand(state, host, settings); }
    // Takes the size from disk, so the CRLF lines and generated chapters of the samples need no
    // counting by hand.
    std::string filesizeLine() const {
        return "Filesize: " + std::to_string(fs::file_size(playlistPath())) + " bytes";
    }
    // Returns the audio box of slot k, where k is the stream number minus one.
    const StreamBox& audio(int k) const { return state.boxes.at(StreamKind::Audio, k); }
};

// The source FEATURE_1.EVO finds the Main title through its clip FEATURE_1.MAP.
TEST_F(ReadXpl, ShowsTheTitleThatPlaysTheSource) {
    writePlaylist(test::harbourPlaylist());
    chooseSource("FEATURE_1.EVO");
    readXpl();

    // Each label is built from a clip track. The stream number minus one gives the two-digit
    // index, mediaAttr picks the codec and channels, and the description is appended. For example,
    // track 5 with stream 6 and mediaAttr 4 gives MLP.8ch.stream.05.de. Nine found lines sit
    // between the two opening lines and Done plus an empty line.
    EXPECT_EQ(host.lines,
              (Lines{"Open VPLST000.XPL", filesizeLine(), "VC-1.stream.0 found!",
                     "DD+.6ch.stream.00.en found!", "DTS-HD.6ch.stream.01.en found!",
                     "DD+.6ch.stream.02.fr found!", "DD+.2ch.stream.03.Director Commentary found!",
                     "MLP.8ch.stream.05.de found!", "2bitRLE.stream.00.en found!",
                     "2bitRLE.stream.01.fr found!", "8bitRLE.stream.02.es found!", "Done.", ""}));

    // The list holds the main title alone, from its start tag to its end tag.
    const Lines& tags = state.playlist.tags;
    // The count is 46 = title start tag + two 11-line clips + 22-line chapter list + end tag.
    ASSERT_EQ(tags.size(), 46u);
    EXPECT_EQ(tags.front(),
              "    <Title id=\"Main\" displayName=\"Harbour Lights\" titleDuration=\"01:52:07:12\" "
              "titleNumber=\"2\">");
    // An rfind at position 0 tests for a prefix: the second entry is the first clip's start tag.
    EXPECT_EQ(
        tags[1].rfind("      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1", 0),
        0u);
    EXPECT_EQ(tags.back(), "    </Title>");

    // Rebuilds the chapter lines as start time, colon and name, using the sample's arithmetic; n =
    // 19 gives 01:35:00:00: Chapter 20.
    Lines chapters;
    for (int n = 0; n < 20; ++n) {
        char text[40];
        std::snprintf(text, sizeof text, "%02d:%02d:00:00: Chapter %d", n * 5 / 60, n * 5 % 60,
                      n + 1);
        chapters.push_back(text);
    }
    const std::vector<TreeNode> tree = {
        {"Info",
         leaves({"Title: HARBOUR LIGHTS", "Name: Harbour Lights", "Duration: 01:52:07:12"})},
        {"Video", leaves({"VC-1.stream.0"})},
        {"Audio", leaves({"DD+.6ch.stream.00.en", "DTS-HD.6ch.stream.01.en", "DD+.6ch.stream.02.fr",
                          "DD+.2ch.stream.03.Director Commentary", "MLP.8ch.stream.05.de"})},
        {"Subtitle",
         leaves({"2bitRLE.stream.00.en", "2bitRLE.stream.01.fr", "8bitRLE.stream.02.es"})},
        {"Chapter", leaves(chapters)},
    };
    EXPECT_EQ(state.playlist.tree, tree);

    // Boxes of the listed tracks: enabled, ticked, captioned; audio and
    // subpicture boxes also get the label as hint, the video box keeps its own.
    const StreamBox& video = state.boxes.at(StreamKind::Video, 0);
    EXPECT_TRUE(video.enabled && video.checked);
    EXPECT_EQ(video.caption, "VC-1.stream.0");
    EXPECT_EQ(video.hint, "");
    EXPECT_FALSE(state.boxes.at(StreamKind::Video, 1).enabled);
    // Audio slots 0 to 3 and 5 hold streams 1 to 4 and 6; slot 4 (stream 5) is not listed.
    for (int k : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(audio(k).enabled && audio(k).checked);
        EXPECT_EQ(audio(k).hint, audio(k).caption);
    }
    EXPECT_EQ(audio(3).caption, "DD+.2ch.stream.03.Director Commentary");
    EXPECT_FALSE(audio(4).enabled);
    EXPECT_EQ(audio(4).caption, "No audio stream");
    EXPECT_EQ(state.boxes.at(StreamKind::Subpicture, 2).caption, "8bitRLE.stream.02.es");
    EXPECT_EQ(state.boxes.at(StreamKind::Subpicture, 2).hint, "8bitRLE.stream.02.es");
    EXPECT_FALSE(state.boxes.at(StreamKind::Subpicture, 3).enabled);

    // The listed tracks are marked in a table of their own; the stream table
    // keeps the codes it had (none yet: every entry is 0 at program start).
    const ListedTracks& listed = state.listedTracks;
    EXPECT_TRUE(listed.at(StreamKind::Video, 0));
    EXPECT_FALSE(listed.at(StreamKind::Video, 1));
    EXPECT_TRUE(listed.at(StreamKind::Audio, 5));
    EXPECT_FALSE(listed.at(StreamKind::Audio, 4));
    EXPECT_TRUE(listed.at(StreamKind::Subpicture, 2));
    EXPECT_FALSE(listed.at(StreamKind::Subpicture, 3));
    const StreamTable& table = state.streams;
    // No Read EVO pass ran and the command writes no codes, so every kind still holds 0.
    for (StreamKind kind : {StreamKind::Audio, StreamKind::Video}) {
        const std::span<const StreamCode> codes = table.codes.of(kind);
        EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](StreamCode c) { return c == 0; }));
    }
    const std::span<const StreamCode> subpictureCodes = table.codes.of(StreamKind::Subpicture);
    EXPECT_TRUE(std::all_of(subpictureCodes.begin(), subpictureCodes.end(),
                            [](StreamCode c) { return c == 0; }));

    // Attribute item index n lands in codec slot n - 1: audio index 4 gives slot 3, and subpicture
    // index 2 gives slot 1.
    EXPECT_EQ(state.codecs.names.at(StreamKind::Audio, 3), "MLP.8ch");
    EXPECT_EQ(state.codecs.names.at(StreamKind::Subpicture, 1), "8bitRLE");
    EXPECT_TRUE(state.xplRead.fileOpened);
    EXPECT_TRUE(state.xplRead.titleFound) << "a tick set by the command counts as a click";
    EXPECT_TRUE(state.boxes.anyChecked());
    EXPECT_EQ(host.workStarts, 1);
    const std::string size = std::to_string(fs::file_size(playlistPath()));
    // A single size/size progress entry shows the default block covered the whole file; Ready and
    // an empty text follow.
    EXPECT_EQ(host.status,
              (std::vector<Status>{{size + "/" + size + " bytes", 1}, {"Ready", 0}, {"", 1}}));
    EXPECT_GE(host.sessionChanges, 2);
}

// EXTRAS_1.EVO selects the third title. Its mediaAttr 2 entries pick the MPEG-2 video item and the
// two-channel DD+ item. Its 10 tags are the start tag, five clip lines, three chapter-list lines
// and the end tag.
TEST_F(ReadXpl, TheSecondFeatureOfTheDisc) {
    writePlaylist(test::harbourPlaylist());
    chooseSource("EXTRAS_1.EVO");
    readXpl();
    EXPECT_EQ(
        state.playlist.tree,
        (std::vector<TreeNode>{
            {"Info", leaves({"Title: HARBOUR LIGHTS", "Name: Making Of", "Duration: 00:24:00:00"})},
            {"Video", leaves({"MPEG-2.stream.0"})},
            {"Audio", leaves({"DD+.2ch.stream.00.en"})},
            {"Subtitle", leaves({"2bitRLE.stream.00.en"})},
            {"Chapter", leaves({"00:00:00:00: Start"})},
        }));
    EXPECT_EQ(state.playlist.tags.size(), 10u);
}

TEST_F(ReadXpl, BlockSizeChangesOnlyTheProgress) {
    writePlaylist(test::harbourPlaylist());
    chooseSource("FEATURE_1.EVO");
    readXpl();
    const Lines log = host.lines;
    const Lines tags = state.playlist.tags;
    const auto tree = state.playlist.tree;
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(playlistPath()));
    // With block 1 there is one progress entry per byte. A block of 4096 may exceed the file, and
    // min then keeps the expected first entry at the file size.
    for (std::size_t block : {1u, 1000u, 4096u}) {
        SCOPED_TRACE(block);
        host.lines.clear();
        host.status.clear();
        readXpl({block, kTagListBudget});
        EXPECT_EQ(host.lines, log);
        EXPECT_EQ(state.playlist.tags, tags);
        EXPECT_EQ(state.playlist.tree, tree);
        // Ceiling division gives the number of blocks: a 5000-byte file gives 5 blocks of 1000, or
        // 2 of 4096 (4096/5000, then 5000/5000). Ready and the empty text add two more entries.
        const auto blocks = static_cast<std::size_t>((size + block - 1) / block);
        ASSERT_EQ(host.status.size(), blocks + 2);
        EXPECT_EQ(host.status[0].text, std::to_string(std::min<std::int64_t>(block, size)) + "/" +
                                           std::to_string(size) + " bytes");
        EXPECT_EQ(host.status[blocks - 1].text,
                  std::to_string(size) + "/" + std::to_string(size) + " bytes");
    }
}

// Read EVO over both parts makes the base name FEATURE_1_2, which the playlist's Extended title
// also names. The command still matches the source file FEATURE_1, so it shows Theatrical and
// leaves the base name as it was.
TEST_F(ReadXpl, AfterAContinuedReadTheFeatureIsLookedUpByItsOwnName) {
    const std::string playlist =
        "<Playlist displayName=\"CUTS\">\n"
        "<Title id=\"Theatrical\" displayName=\"Theatrical\" titleDuration=\"1\">\n"
        "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\"/>\n"
        "</Title>\n"
        "<Title id=\"Extended\" displayName=\"Extended\" titleDuration=\"2\">\n"
        "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1_2.MAP\"/>\n"
        "</Title>\n"
        "</Playlist>\n";
    writePlaylist(playlist);
    sample::EvoMuxer muxer;
    muxer.addUnit({0xE0, {}, {}}, sample::Bytes{0, 0, 1, 0} + sample::filled(100, 0x44), 9000);
    choose(writeEvo("FEATURE_1.EVO", muxer.bytes()));
    // Both parts get the same bytes; reading on into the second part is what yields the base name
    // FEATURE_1_2.
    writeEvo("FEATURE_2.EVO", muxer.bytes());
    state.options.cbDetails = false;
    readEvoCommand(state, host);
    ASSERT_EQ(state.names.EVObase, "FEATURE_1_2");
    readXpl();
    // The playlist names the source's file; "_2" marks only the outputs.
    EXPECT_EQ(state.playlist.tree[0].children,
              leaves({"Title: CUTS", "Name: Theatrical", "Duration: 1"}));
    EXPECT_EQ(state.names.EVObase, "FEATURE_1_2");
}

// The title captions the boxes of the tracks it lists. A stream it lists no
// track for keeps its box as Read EVO showed it (caption, and the tick the
// user left), so that every ticked box still names a file of its own.
TEST_F(ReadXpl, StreamsTheTitleListsNoTrackForKeepTheirReadEvoBoxes) {
    // The title lists only audio stream 2, and the single audio item gives codec DD with no
    // channel count.
    writePlaylist(
        "<Playlist>\n<AudioAttributeItem index=\"1\" codec=\"DD\"/>\n"
        "<Title id=\"t\">\n<Clip src=\"MOVIE.MAP\"/>\n"
        "<Audio streamNumber=\"2\" mediaAttr=\"1\" description=\"en\"/>\n"
        "</Title>\n</Playlist>\n");
    sample::EvoMuxer muxer;
    muxer.addUnit({0xE0, {}, {}}, sample::Bytes{0, 0, 1, 0} + sample::filled(100, 0x44), 9000);
    // Four audio substreams give Read EVO boxes in audio slots 0 to 3, each payload filled with
    // its own substream number.
    for (const std::uint8_t substream : {0x80, 0x81, 0x82, 0x83}) {
        muxer.addUnit({0xBD, substream, {}}, sample::filled(100, substream), 9000);
    }
    choose(writeEvo("MOVIE.EVO", muxer.bytes()));
    state.options.cbDetails = false;
    readEvoCommand(state, host);
    state.boxes.at(StreamKind::Audio, 3).checked = false;  // by the user
    // A box that an earlier Read XPL showed for a track the source lacks.
    state.boxes.at(StreamKind::Audio, 7) = {"DD.stream.07.de", "DD.stream.07.de", true, false};
    readXpl();

    struct Box {
        const char* caption;
        bool enabled;
        bool checked;
    };
    // Slot 1 takes the playlist label with en. Slots 0, 2 and 3 keep their Read EVO captions, and
    // slot 3 keeps the untick.
    const std::vector<Box> expected = {{"DD.stream.00", true, true},
                                       {"DD.stream.01.en", true, true},
                                       {"DD.stream.02", true, true},
                                       {"DD.stream.03", true, false}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(audio(static_cast<int>(k)).caption, expected[k].caption);
        EXPECT_EQ(audio(static_cast<int>(k)).enabled, expected[k].enabled);
        EXPECT_EQ(audio(static_cast<int>(k)).checked, expected[k].checked);
    }
    EXPECT_EQ(state.boxes.at(StreamKind::Video, 0).caption, "MPEG-2.stream.0");
    EXPECT_TRUE(state.boxes.at(StreamKind::Video, 0).enabled &&
                state.boxes.at(StreamKind::Video, 0).checked);
    // The source has no stream for slot 7, so the box is disabled whatever an earlier read showed.
    EXPECT_FALSE(audio(7).enabled);
    EXPECT_EQ(audio(7).caption, "No audio stream");

    // The demux writes one file per ticked box, named from the source and caption. Slot 3 produces
    // no file, and slot 2's file holds exactly its substream's payload.
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    state.options.eWorkdir = out.string();
    demuxCommand(state, host);
    EXPECT_EQ(sample::filesIn(out), (Lines{"MOVIE.DD.stream.00.mpa", "MOVIE.DD.stream.01.en.mpa",
                                           "MOVIE.DD.stream.02.mpa", "MOVIE.MPEG-2.stream.0.mpv"}));
    EXPECT_EQ(sample::readFile((out / "MOVIE.DD.stream.02.mpa").string()),
              sample::filled(100, 0x82));
}

TEST_F(ReadXpl, ATitleThatIsNotFoundChangesNeitherTreeNorBoxes) {
    struct Case {
        const char* what;
        std::string playlist;
        std::size_t tags;
        const char* source;  // nullptr: no source chosen
    };
    // Tag counts cover the whole list: 81 for the harbour sample, and 5 and 4 for the small
    // playlists. The first-line case shows that a name in the Playlist tag is not matched.
    const Case cases[] = {
        {"name not in the playlist", test::harbourPlaylist(), 81, "OTHER_1.EVO"},
        {"name only on the first line",
         "<Playlist displayName=\"FEATURE_1\">\n<Title id=\"a\">\n<Video track=\"1\" "
         "mediaAttr=\"1\"/>\n</Title>\n</Playlist>\n",
         5, "FEATURE_1.EVO"},
        {"name beyond the first 4096 characters of its line",
         "<Playlist>\n<Title id=\"a\" note=\"" + std::string(4096, 'x') +
             "\" src=\"FEATURE_1.MAP\">\n</Title>\n</Playlist>\n",
         4, "FEATURE_1.EVO"},
        {"no source chosen", test::harbourPlaylist(), 81, nullptr},
    };
    const std::vector<TreeNode> earlier = {{"Info", leaves({"Name: Earlier"})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a fresh DiscFixture, so no state carries over from the case before.
        test::DiscFixture disc;
        const std::string path = (disc.dir.path() / "ADV_OBJ" / "VPLST000.XPL").string();
        test::writeText(path, c.playlist);
        // With a source, a preset tree shows the tree is left alone. Without one, the playlist
        // path is set directly and XPLadj is run on the state.
        if (c.source != nullptr) {
            disc.choose(disc.videoFolder() + "/" + c.source);
            disc.state.playlist.tree = earlier;
        } else {
            disc.state.options.eXPLfile = path;
            XPLadj(disc.state);
        }
        // Boxes as "Read EVO" left them: a stream it found, and a tick on
        // a slot where it found none.
        disc.state.streams.resetForPass();
        // Only slot 0 gets a code, which makes slot 1 the ticked box without a stream.
        disc.state.streams.codes.at(StreamKind::Audio, 0) = 0x80;
        disc.state.boxes.at(StreamKind::Audio, 0) = {"DD.stream.00", "", true, true};
        disc.state.boxes.at(StreamKind::Audio, 1) = {"DD.stream.01.en", "", true, true};
        readXplCommand(disc.state, disc.host);

        EXPECT_EQ(
            disc.host.lines,
            (Lines{"Open VPLST000.XPL",
                   "Filesize: " + std::to_string(fs::file_size(path)) + " bytes", "Done.", ""}));
        EXPECT_EQ(disc.state.playlist.tree, c.source != nullptr ? earlier : kDesignTree);
        EXPECT_EQ(disc.state.playlist.tags.size(), c.tags) << "the whole list";
        const StreamBox& found = disc.state.boxes.at(StreamKind::Audio, 0);
        EXPECT_TRUE(found.enabled && found.checked);
        EXPECT_EQ(found.caption, "DD.stream.00");
        const StreamBox& none = disc.state.boxes.at(StreamKind::Audio, 1);
        EXPECT_FALSE(none.enabled);
        EXPECT_TRUE(none.checked) << "the reset keeps ticks";
        EXPECT_EQ(none.caption, "No audio stream");
        EXPECT_EQ(disc.state.streams.codes.at(StreamKind::Audio, 0), 0x80)
            << "the code of the last pass stays";
        EXPECT_TRUE(disc.state.xplRead.fileOpened);
    }
}

// The reader keeps the last value of each attribute place and reuses it when an element omits it.
// The second audio keeps en, the TrueHD item keeps 6 channels from the DD+ item, and the third
// chapter reuses Opening. The DD item comes before any channels value and so has no ch part.
TEST_F(ReadXpl, HoldersKeepTheLastValueOfTheirPlace) {
    writePlaylist(
        "<Playlist displayName=\"HOLDERS\">\n"
        "<AudioAttributeItem index=\"1\" codec=\"DD\"/>\n"
        "<AudioAttributeItem index=\"2\" codec=\"DD+\" channels=\"6\"/>\n"
        "<AudioAttributeItem index=\"3\" codec=\"TrueHD\"/>\n"
        "<Title displayName=\"T\" titleDuration=\"9\">\n"
        "<PrimaryAudioVideoClip src=\"FEATURE_1.MAP\">\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
        "<Audio streamNumber=\"2\" mediaAttr=\"2\"/>\n"
        "<Audio streamNumber=\"3\" mediaAttr=\"3\" description=\"ja\"/>\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"3\" description=\"again\"/>\n"
        "</PrimaryAudioVideoClip>\n"
        "<Chapter titleTimeBegin=\"00:00:00:00\"/>\n"
        "<Chapter titleTimeBegin=\"00:05:00:00\" displayName=\"Opening\"/>\n"
        "<Chapter titleTimeBegin=\"00:10:00:00\"/>\n"
        "</Title>\n"
        "</Playlist>\n");
    chooseSource("FEATURE_1.EVO");
    readXpl();
    // In the tree, index 2 is Audio and index 4 is Chapter, after Info, Video and Subtitle.
    EXPECT_EQ(state.playlist.tree[2].children,
              leaves({"DD.stream.00.en", "DD+.6ch.stream.01.en", "TrueHD.6ch.stream.02.ja"}));
    EXPECT_EQ(state.playlist.tree[4].children,
              leaves({"00:00:00:00: ", "00:05:00:00: Opening", "00:10:00:00: Opening"}));
    EXPECT_EQ(audio(0).caption, "DD.stream.00.en") << "a second element of a stream adds nothing";
    // The seven lines are open, filesize, three audio streams, Done and the empty line; the
    // repeated stream 1 logs nothing.
    EXPECT_EQ(host.lines.size(), 7u);
}

TEST_F(ReadXpl, KeepsTheCodesOfTheLastPassAndListsAfreshEachTime) {
    writePlaylist(test::harbourPlaylist());
    chooseSource("FEATURE_1.EVO");
    // Codes in every slot, as a pass over a busy source leaves them.
    StreamTable& table = state.streams;
    table.resetForPass();
    table.codes.at(StreamKind::Video, 0) = 0x55;
    table.codes.at(StreamKind::Video, 1) = 0xE1;
    // kStreamSlots gives the slot counts, so these loops put a code in every audio and subpicture
    // slot.
    for (int k = 0; k < kStreamSlots.audio; ++k) {
        table.codes.at(StreamKind::Audio, k) = 0xC0 + k;
    }
    for (int k = 0; k < kStreamSlots.subpicture; ++k) {
        table.codes.at(StreamKind::Subpicture, k) = 0x20 + k;
    }
    const StreamTable before = table;
    readXpl();
    const Lines first = host.lines;
    ASSERT_EQ(first.size(), 13u) << "every track listed, whatever codes the table holds";
    host.lines.clear();
    readXpl();
    EXPECT_EQ(host.lines, first) << "each read marks its tracks afresh";
    EXPECT_EQ(table.codes, before.codes);
}

// The codec tables stay in state after the command, so a second playlist can use items only the
// first defined: audio mediaAttr 4 still gives MLP.8ch, and subtitle mediaAttr 2 gives 8bitRLE.
TEST_F(ReadXpl, CodecTablesOutliveTheCommand) {
    writePlaylist(test::harbourPlaylist());
    chooseSource("FEATURE_1.EVO");
    readXpl();
    // A playlist without attribute items uses what the earlier one defined.
    writePlaylist(
        "<Playlist>\n<Title id=\"x\">\n<X src=\"FEATURE_1.MAP\"/>\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"4\" description=\"de\"/>\n"
        "<Subtitle streamNumber=\"1\" mediaAttr=\"2\" description=\"de\"/>\n"
        "</Title>\n</Playlist>\n");
    // Any element whose src names FEATURE_1.MAP selects the title, here one named X.
    readXpl();
    EXPECT_EQ(audio(0).caption, "MLP.8ch.stream.00.de");
    EXPECT_EQ(state.boxes.at(StreamKind::Subpicture, 0).caption, "8bitRLE.stream.00.de");
    // No playlist name: no "Title: " line; the title's own holders start empty.
    EXPECT_EQ(state.playlist.tree[0].children, leaves({"Name: ", "Duration: "}));
}

// A non-integer index ends the command with a CommandError, and a missing index is reported as an
// empty string.
TEST_F(ReadXpl, AnIndexThatIsNoIntegerEndsTheCommand) {
    struct Case {
        const char* item;
        const char* message;
    };
    const Case cases[] = {
        {"<AudioAttributeItem index=\"one\" codec=\"DD\"/>", "'one' is not a valid integer value"},
        {"<VideoAttributeItem codec=\"VC-1\"/>", "'' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        host.lines.clear();
        writePlaylist(std::string("<Playlist>\n<MediaAttributeList>\n") + c.item +
                      "\n<Title id=\"t\">\n<Clip src=\"FEATURE_1.MAP\"/>\n</Title>\n</Playlist>\n");
        chooseSource("FEATURE_1.EVO");
        try {
            readXpl();
            FAIL() << "no error";
        } catch (const CommandError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The list keeps the tags read up to the bad item. The four leading spaces show entries
        // are indented two spaces per nesting level, though the item was written with none.
        EXPECT_EQ(state.playlist.tags.size(), 3u) << "the list as far as it was read";
        EXPECT_EQ(state.playlist.tags.back(), std::string("    ") + c.item);
        EXPECT_EQ(host.lines.size(), 2u) << "no closing lines";
        EXPECT_TRUE(state.xplRead.fileOpened) << "it may be read again";
        // Opening the file again must not throw, which shows the command released it on the error
        // path.
        EXPECT_NO_THROW(InputFile again(playlistPath())) << "the playlist was released";
    }
}

// Without a playlist the open fails with the path and the system's reason. The boxes are already
// reset, the work has started once, and the earlier tag list stays.
TEST_F(ReadXpl, AMissingFileEndsTheCommandWithTheButtonOff) {
    chooseSource("FEATURE_1.EVO");
    state.boxes.at(StreamKind::Audio, 1) = {"DD.stream.01", "", true, true};
    state.playlist.tags = {"<kept>"};
    try {
        readXpl();
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + playlistPath() + "\". " + test::noSuchFileReason());
    }
    EXPECT_TRUE(host.lines.empty());
    EXPECT_FALSE(audio(1).enabled);
    EXPECT_EQ(host.workStarts, 1);
    EXPECT_FALSE(state.xplRead.fileOpened) << "the window leaves Read XPL off";
    EXPECT_EQ(state.playlist.tags, Lines{"<kept>"});
}

// On Windows no other program can change a file that a command holds.
#ifndef _WIN32
// Shortens the playlist while it is read, as another program might.
class ShrinkingHost : public test::RecordingHost {
  public:
    explicit ShrinkingHost(std::string path) : path_(std::move(path)) {}
    // Cuts the playlist to 10 bytes after each progress report, so the next block's read finds the
    // file shorter than the size taken at open.
    void progress(const Progress& progress) override {
        RecordingHost::progress(progress);
        fs::resize_file(path_, 10);
    }

  private:
    std::string path_;
};

// With 1000-byte blocks, the first block is read and reported, then the file shrinks and the next
// read ends early. The command reports a read error instead of retrying, and the file still counts
// as opened.
TEST_F(ReadXpl, AFileEndingBeforeItsSizeIsAReadError) {
    writePlaylist(test::harbourPlaylist());
    chooseSource("FEATURE_1.EVO");
    ShrinkingHost shrinking(playlistPath());
    try {
        readXplCommand(state, shrinking, {1000, kTagListBudget});
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Read error in file \"" + playlistPath() + "\". The file ended before its size");
    }
    EXPECT_EQ(shrinking.status.size(), 1u) << "one block read, then no endless retry";
    EXPECT_TRUE(state.xplRead.fileOpened);
}
#endif  // _WIN32

}  // namespace
}  // namespace tarnwick
