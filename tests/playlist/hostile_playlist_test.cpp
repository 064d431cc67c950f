// Playlists that are damaged or made to harm: the command must end cleanly
// (or with an error), never read or write outside its tables, and labels
// taken from a playlist must never name a file outside the output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "commands/demux_command.h"
#include "commands/read_evo.h"
#include "commands/read_xpl.h"
#include "tests/playlist/playlist_samples.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/system_reasons.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using sample::operator+;

// Each test writes ADV_OBJ/VPLST000.XPL into the fixture's disc folder and reads it against
// FEATURE_1.EVO from the video folder, recording output in host.
class HostilePlaylist : public testing::Test, public test::DiscFixture {
  protected:
    HostilePlaylist() { choose(videoFolder() + "/FEATURE_1.EVO"); }
    std::string playlistPath() const { return (dir.path() / "ADV_OBJ" / "VPLST000.XPL").string(); }
    void writePlaylist(const std::string& text) { test::writeText(playlistPath(), text); }
    void readGarbage(const std::string& text);
    // Counts enabled boxes over every stream kind. The tests compare it with the tree's entries to
    // show that only the playlist's valid streams were switched on.
    std::size_t enabledBoxes() const {
        std::size_t enabled = 0;
        state.boxes.forEach(
            [&enabled](StreamKind, int, const StreamBox& box) { enabled += box.enabled ? 1 : 0; });
        return enabled;
    }
};

// Each playlist holds exactly one out-of-range item or element plus one valid video, audio and
// subtitle entry. The expected output is the same every time, whatever the bad entry is.
TEST_F(HostilePlaylist, NumbersOutsideTheirRangeArePassedOver) {
    const char* const badItems[] = {
        "<AudioAttributeItem index=\"0\" codec=\"BAD\" channels=\"2\"/>",
        "<AudioAttributeItem index=\"9\" codec=\"BAD\"/>",
        "<AudioAttributeItem index=\"-1\" codec=\"BAD\"/>",
        "<AudioAttributeItem index=\"2147483647\" codec=\"BAD\"/>",
        "<VideoAttributeItem index=\"9\" codec=\"BAD\"/>",
        "<SubpictureAttributeItem index=\"0\" codec=\"BAD\"/>",
    };
    const char* const badElements[] = {
        "<Video track=\"0\" mediaAttr=\"1\"/>",
        "<Video track=\"17\" mediaAttr=\"1\"/>",
        "<Video mediaAttr=\"1\"/>",
        "<Video track=\"-2147483648\" mediaAttr=\"1\"/>",
        "<Video track=\"1\" mediaAttr=\"9\"/>",
        "<Video track=\"1\" mediaAttr=\"0\"/>",
        "<Video track=\"1\"/>",
        "<Audio streamNumber=\"0\" mediaAttr=\"1\" description=\"BAD\"/>",
        "<Audio streamNumber=\"17\" mediaAttr=\"1\" description=\"BAD\"/>",
        "<Audio mediaAttr=\"1\" description=\"BAD\"/>",
        "<Audio streamNumber=\"2147483647\" mediaAttr=\"1\" description=\"BAD\"/>",
        "<Audio streamNumber=\"1\" mediaAttr=\"9\" description=\"BAD\"/>",
        "<Audio streamNumber=\"1\" mediaAttr=\"-1\" description=\"BAD\"/>",
        "<Subtitle streamNumber=\"99\" mediaAttr=\"1\" description=\"BAD\"/>",
        "<Subtitle streamNumber=\"1\" mediaAttr=\"100\" description=\"BAD\"/>",
    };
    auto playlist = [](const std::string& item, const std::string& element) {
        return "<Playlist>\n" + item +
               "\n<VideoAttributeItem index=\"1\" codec=\"VC-1\"/>\n"
               "<AudioAttributeItem index=\"1\" codec=\"DD+\" channels=\"6\"/>\n"
               "<SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
               "<Title displayName=\"T\">\n<Clip src=\"FEATURE_1.MAP\">\n" +
               element +
               "\n<Video track=\"1\" mediaAttr=\"1\"/>\n"
               "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
               "<Subtitle streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
               "</Clip>\n</Title>\n</Playlist>\n";
    };
    std::vector<std::string> cases;
    for (const char* item : badItems) {
        cases.push_back(playlist(item, ""));
    }
    for (const char* element : badElements) {
        cases.push_back(playlist("", element));
    }
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Filled before every read, so any write by a bad item shows up as a changed entry.
        state.codecs.names.fill("kept");
        host.lines.clear();
        writePlaylist(text);
        readXplCommand(state, host);
        EXPECT_EQ(host.lines,
                  (Lines{"Open VPLST000.XPL", "Filesize: " + std::to_string(text.size()) + " bytes",
                         "VC-1.stream.0 found!", "DD+.6ch.stream.00.en found!",
                         "2bitRLE.stream.00.en found!", "Done.", ""}));
        for (StreamKind kind : kStreamKinds) {
            // Item index n fills slot n-1, so the valid items at index 1 take slot 0. Every later
            // slot must still hold "kept".
            const std::span<const std::string> table = std::as_const(state.codecs.names).of(kind);
            EXPECT_TRUE(std::all_of(table.begin() + 1, table.end(),
                                    [](const std::string& entry) { return entry == "kept"; }));
        }
        // Three boxes are enabled, one for each valid element. The tree's video, audio and
        // subtitle nodes each list only that one.
        EXPECT_EQ(enabledBoxes(), 3u);
        EXPECT_EQ(state.playlist.tree[1].children.size(), 1u);
        EXPECT_EQ(state.playlist.tree[2].children.size(), 1u);
        EXPECT_EQ(state.playlist.tree[3].children.size(), 1u);
    }
}

TEST_F(HostilePlaylist, AFiftyMegabyteTag) {
    std::string text = "<AudioAttributeItem index=\"2\" codec=\"HUGE\" channels=\"";
    // 50 MiB of 'a' inside one attribute value, with no newline until the end.
    text.append(50u << 20, 'a');
    text += "\" src=\"FEATURE_1.MAP\">\n";
    writePlaylist(text);
    readXplCommand(state, host);
    ASSERT_EQ(state.playlist.tags.size(), 1u);
    // The tag is stored whole, without the final newline.
    EXPECT_EQ(state.playlist.tags[0].size(), text.size() - 1);
    EXPECT_EQ(state.codecs.names.at(StreamKind::Audio, 1), "HUGE")
        << "a value out of reach is empty";
    EXPECT_EQ(host.lines.size(), 4u) << "the name on the first line counts as not found";
    // One status entry per read of kReadBufferSize bytes, rounding up, plus two more.
    EXPECT_EQ(host.status.size(), (text.size() + kReadBufferSize - 1) / kReadBufferSize + 2);
}

TEST_F(HostilePlaylist, NestingWithoutEndIsAnErrorNotAnExhaustedMemory) {
    // 300 KB whose tag list, each line indented one level further, would
    // need some 15 GB.
    std::string text;
    // 100000 "<a>" make 300000 bytes, each opening a further level.
    for (int n = 0; n < 100000; ++n) {
        text += "<a>";
    }
    writePlaylist(text);
    EXPECT_THROW(readXplCommand(state, host), CommandError);
    // After the error the playlist file is not left locked and can be opened again.
    EXPECT_TRUE(state.xplRead.fileOpened) << "it may be read again";
    EXPECT_NO_THROW(InputFile again(playlistPath()));
}

TEST_F(HostilePlaylist, ATreeBeyondTheBudgetIsAnErrorNotAnExhaustedMemory) {
    // Each chapter without names shows the long ones of the first again: a
    // list of short lines whose tree would be thirty times its size.
    std::string text =
        "<Playlist>\n<AudioAttributeItem index=\"1\" codec=\"DD\"/>\n<Title id=\"t\">\n"
        "<Clip src=\"FEATURE_1.MAP\"/>\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
        "<Chapter titleTimeBegin=\"" +
        std::string(200, '1') + "\" displayName=\"" + std::string(200, 'n') + "\"/>\n";
    // The title's list is Title, Clip, Audio, the first Chapter, these 20000 and "</Title>": 20005
    // tags.
    for (int n = 0; n < 20000; ++n) {
        text += "<Chapter />\n";
    }
    text += "</Title>\n</Playlist>\n";
    writePlaylist(text);
    // A tree from an earlier read, which must survive the failed read unchanged.
    const std::vector<TreeNode> earlier = {{"Info", {{"Name: Earlier", {}}}}};
    state.playlist.tree = earlier;
    try {
        // The second field is the budget in bytes. 4 MiB is too small for this title, while 32 MiB
        // below is enough.
        readXplCommand(state, host, {kReadBufferSize, std::size_t{4} << 20});
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(),
                     "Too many entries in the playlist's title: with its tag list, its tree "
                     "would exceed 4194304 bytes");
    }
    EXPECT_EQ(state.playlist.tree, earlier);
    EXPECT_EQ(state.playlist.tags.size(), 20005u) << "the title's list";
    // Side effects from before the error stay in place: the audio box is checked and the title
    // tick is set.
    EXPECT_TRUE(state.boxes.at(StreamKind::Audio, 0).checked);
    EXPECT_TRUE(state.xplRead.titleFound) << "the tick set before the error counts";
    EXPECT_TRUE(state.xplRead.fileOpened) << "it may be read again";
    // With room enough, the same title is shown whole.
    readXplCommand(state, host, {kReadBufferSize, std::size_t{32} << 20});
    // The fifth node holds the 20001 chapters.
    EXPECT_EQ(state.playlist.tree[4].children.size(), 20001u);
}

TEST_F(HostilePlaylist, BinaryGarbage) {
    const std::string fragments[] = {"<Title ",
                                     "FEATURE_1",
                                     "</Title>",
                                     "<Audio streamNumber=\"",
                                     "mediaAttr=\"",
                                     "<Video ",
                                     "track=\"",
                                     "<Subtitle ",
                                     "<Chapter ",
                                     "displayName=\"",
                                     "\"",
                                     "<!--",
                                     "-->",
                                     "</",
                                     "/>",
                                     "<?",
                                     "?>",
                                     "\n\t",
                                     "1\"",
                                     "16\"",
                                     "999999\"",
                                     "-7\"",
                                     "<AudioAttributeItem index=\"3\" codec=\"",
                                     "channels=\""};
    // Two sizes, 64 KiB and 1 MiB, with seeds 1 to 3. The six inputs are the same on every run
    // because mt19937 is seeded.
    for (const std::size_t size : {std::size_t{1} << 16, std::size_t{1} << 20}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << size << " bytes, seed " << seed);
            std::mt19937 random(seed);
            std::string text;
            while (text.size() < size) {
                // One pick in four is a playlist fragment, so the parser often meets half-formed
                // tags; the rest are random bytes.
                if (random() % 4 == 0) {
                    text += fragments[random() % std::size(fragments)];
                } else {
                    text += static_cast<char>(random() & 0xFF);
                }
            }
            readGarbage(text);
        }
    }
}

void HostilePlaylist::readGarbage(const std::string& text) {
    writePlaylist(text);
    // Resets the tree so that the size check below only sees what this read built.
    state.playlist.tree = PlaylistView().tree;
    test::RecordingHost quiet;
    try {
        // A smaller budget than a real one, reached sooner.
        readXplCommand(state, quiet, {kReadBufferSize, std::size_t{8} << 20});
        EXPECT_EQ(quiet.lines.back(), "") << "ended with its closing lines";
    } catch (const CommandError& error) {
        // Stray "<" bytes nest ever deeper, so garbage may outgrow the list's
        // budget; an item's index may be no number.
        const std::string what = error.what();
        EXPECT_TRUE(what.find("is not a valid integer value") != std::string::npos ||
                    what.rfind("Too many tags", 0) == 0)
            << what;
    }
    EXPECT_TRUE(state.xplRead.fileOpened) << "it may be read again";
    // When the title was found, every box that was enabled got a label that
    // the tree lists (only video track 1 has a box).
    const auto& tree = state.playlist.tree;
    // A tree of 5 nodes means a title was read. Enabled boxes must then equal the video entries
    // with a box plus every audio and subtitle entry.
    if (tree.size() == 5) {
        const auto& videos = tree[1].children;
        const auto videoBoxes = std::count_if(videos.begin(), videos.end(), [](const TreeNode& n) {
            return n.text.ends_with(".stream.0");
        });
        EXPECT_EQ(enabledBoxes(), static_cast<std::size_t>(videoBoxes) + tree[2].children.size() +
                                      tree[3].children.size());
    }
}

TEST_F(HostilePlaylist, LabelsNeverNameFilesOutsideTheOutputFolder) {
    sample::EvoMuxer muxer;
    for (int n = 0; n < 3; ++n) {
        // Three units each of video (0xE0) and audio substreams 0x80 and 0x81, with 300 bytes per
        // audio unit.
        muxer.addUnit({0xE0, {}, {}}, sample::Bytes{0, 0, 1, 0} + sample::filled(500, 0x44),
                      9000 + n);
        muxer.addUnit({0xBD, 0x80, {}}, sample::filled(300, 0x55), 9000 + n);
        muxer.addUnit({0xBD, 0x81, {}}, sample::filled(300, 0x66), 9000 + n);
    }
    choose(writeEvo("FEATURE_1.EVO", muxer.bytes()));
    writePlaylist(
        "<Playlist>\n<AudioAttributeItem index=\"1\" codec=\"DD\"/>\n"
        "<VideoAttributeItem index=\"1\" codec=\"MPEG-2\"/>\n"
        "<Title id=\"t\">\n<Clip src=\"FEATURE_1.MAP\">\n"
        "<Video track=\"1\" mediaAttr=\"1\"/>\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"..\"/>\n"
        "<Audio streamNumber=\"2\" mediaAttr=\"1\" description=\"../../../escaped\"/>\n"
        "</Clip>\n</Title>\n</Playlist>\n");
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    state.options.eWorkdir = out.string();
    state.options.cbDetails = false;
    readEvoCommand(state, host);
    readXplCommand(state, host);
    // The description goes into the caption unchanged, ".." segments included.
    ASSERT_EQ(state.boxes.at(StreamKind::Audio, 1).caption, "DD.stream.01.../../../escaped");

    try {
        // Demuxing with that caption must fail on creating the file, naming the full path and the
        // system's reason for an invalid name.
        demuxCommand(state, host);
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" +
                      (out / "FEATURE_1.DD.stream.01.../../../escaped.mpa").string() + "\". " +
                      test::invalidNameReason());
    }
    // Unticking the box leaves the harmless ".." label, which stays a name.
    state.boxes.at(StreamKind::Audio, 1).checked = false;
    demuxCommand(state, host);

    std::vector<std::string> written;
    // Lists every file under the disc folder, so a file written anywhere else below it would show
    // up.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) {
            written.push_back(fs::relative(entry.path(), dir.path()).generic_string());
        }
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written,
              (Lines{"ADV_OBJ/VPLST000.XPL", "HVDVD_TS/FEATURE_1.EVO",
                     "out/FEATURE_1.DD.stream.00....mpa", "out/FEATURE_1.MPEG-2.stream.0.mpv"}));
    // A path that climbed out of the output folder would have placed escaped.mpa here.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escaped.mpa"));
    // Three audio units of 300 bytes each give 900 bytes.
    EXPECT_EQ(fs::file_size(out / "FEATURE_1.DD.stream.00....mpa"), 900u);
}

}  // namespace
}  // namespace tarnwick
