// The heap that "Read XPL" holds while it reads hostile playlists, counted by
// this program's own global operator new and delete (hence an executable of
// its own): whether the command ends with a list or with an error, the live
// bytes never go beyond its budget and a small fixed slack.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "base/errors.h"
#include "commands/read_xpl.h"
#include "playlist/tag_scanner.h"
#include "tests/playlist/playlist_samples.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/disc_fixture.h"

namespace tarnwick {
namespace {

constexpr std::size_t kBudget = std::size_t{4} << 20;
// The command's small things beside the list and the tree: attribute
// holders, log lines, the file's name, the error's text.
constexpr std::size_t kSlack = std::size_t{64} << 10;

// The highest number of live bytes while `step` runs, above those live
// before it.
std::size_t peakDuring(const std::function<void()>& step) {
    const std::size_t before = test::heldBytes();
    test::resetPeakHeldBytes();
    step();
    return test::peakHeldBytes() - before;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t n = 0; n < times; ++n) {
        text += piece;
    }
    return text;
}

TEST(PlaylistMemory, TheCountingAllocatorSeesTheHeap) {
    const std::size_t peak = peakDuring([] {
        std::vector<char> block(1 << 20);
        block[0] = 1;
    });
    EXPECT_GE(peak, std::size_t{1} << 20);
    EXPECT_LT(peak, (std::size_t{1} << 20) + 1024);
}

TEST(PlaylistMemory, ScannerStaysWithinItsBudget) {
    struct Case {
        const char* what;
        std::string text;
        bool fits;
    };
    const std::string feature = test::harbourPlaylist();
    const Case cases[] = {
        {"one huge tag", "<a " + std::string(16u << 20, 'x') + ">", false},
        {"a long tag that closes a million times",
         "<a " + std::string(1u << 20, 'x') + repeated("</", 1u << 20) + ">", true},
        {"millions of tiny tags", repeated("<a/>", 2u << 20), false},
        {"tags just too long to live inside a string", repeated("<abcdefghijklmnopq/>", 1u << 19),
         false},
        {"empty lines", std::string(4u << 20, '>'), false},
        {"deep nesting", repeated("<a>", 200000), false},
        {"a playlist that fits, many times over", repeated(feature, 200), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool refused = false;
        std::size_t lines = 0;
        const std::size_t peak = peakDuring([&] {
            std::vector<std::string> tags;
            TagScanner scanner(
                tags, [](const std::string&) {}, kBudget);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
            try {
                for (std::size_t at = 0; at < c.text.size(); at += kReadBufferSize) {
                    scanner.feed(bytes + at, std::min(kReadBufferSize, c.text.size() - at));
                }
            } catch (const CommandError&) {
                refused = true;
            }
            lines = tags.size();
        });
        EXPECT_LE(peak, kBudget + kSlack);
        EXPECT_EQ(refused, !c.fits) << lines << " lines";
    }
}

// Through the whole command, with the title cut and the tree.
class ReadXplMemory : public testing::Test, public test::DiscFixture {
  protected:
    ReadXplMemory() { choose(videoFolder() + "/FEATURE_1.EVO"); }

    // The peak of live bytes while the command reads `text`; `error` gets
    // its error's text, or stays empty.
    std::size_t read(const std::string& text, std::string& error) {
        test::writeText((dir.path() / "ADV_OBJ" / "VPLST000.XPL").string(), text);
        return peakDuring([&] {
            try {
                readXplCommand(state, host, {kReadBufferSize, kBudget});
            } catch (const CommandError& e) {
                error = e.what();
            }
        });
    }
};

TEST_F(ReadXplMemory, ATitleWhoseTreeWouldOutgrowTheBudget) {
    // Every chapter without names repeats the long ones of the first: a list
    // of short lines, a tree of long texts.
    const std::string text =
        "<Playlist>\n<Title id=\"t\">\n<Clip src=\"FEATURE_1.MAP\"/>\n"
        "<Chapter titleTimeBegin=\"" +
        std::string(200, '1') + "\" displayName=\"" + std::string(200, 'n') + "\"/>\n" +
        repeated("<Chapter />\n", 40000) + "</Title>\n</Playlist>\n";
    std::string error;
    EXPECT_LE(read(text, error), kBudget + kSlack);
    EXPECT_EQ(error,
              "Too many entries in the playlist's title: with its tag list, its tree would "
              "exceed 4194304 bytes");
    EXPECT_EQ(state.playlist.tags.size(), 40004u) << "the title was whole";
}

TEST_F(ReadXplMemory, ATitleThatFits) {
    std::string error;
    const std::size_t peak = read(repeated(test::harbourPlaylist(), 100), error);
    EXPECT_LE(peak, kBudget + kSlack);
    EXPECT_EQ(error, "");
    EXPECT_EQ(state.playlist.tree[4].children.size(), 20u);
}

}  // namespace
}  // namespace tarnwick
