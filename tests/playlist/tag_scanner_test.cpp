#include "playlist/tag_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tests/playlist/playlist_samples.h"

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

// Feeds the text in pieces of `piece` bytes and returns the tag list; checks
// on the way that the handler sees each line as the list's last one.
Lines scan(const std::string& text, std::size_t piece = 262144,
           std::size_t budget = kTagListBudget) {
    Lines tags;
    std::size_t handled = 0;
    TagScanner scanner(
        tags,
        [&](const std::string& line) {
            ++handled;
            EXPECT_EQ(&line, &tags.back());
        },
        budget);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += piece) {
        scanner.feed(bytes + at, std::min(piece, text.size() - at));
    }
    EXPECT_EQ(handled, tags.size());
    return tags;
}

TEST(TagScanner, DeclarationEmptyElementAndEndTag) {
    EXPECT_EQ(scan("<?xml version=\"1.0\"?>\n<A>\n<B/>\n</A>\n"),
              (Lines{"<?xml version=\"1.0\"?>", "<A>", "  <B/>", "</A>"}));
}

TEST(TagScanner, NestingIndentsOnlyTheContentOfOpenElements) {
    const std::string text =
        "<a>\n"
        "  <!-- note -->\n"
        "  <b x=\"1\">\n"
        "    <c/>\n"
        "  </b>\n"
        "  <?pi x?>\n"
        "  <d></d>\n"
        "</a>\n"
        "<e>\n";
    EXPECT_EQ(scan(text), (Lines{"<a>", "  <!-- note -->", "  <b x=\"1\">", "    <c/>", "  </b>",
                                 "  <?pi x?>", "  <d>", "  </d>", "</a>", "<e>"}));
}

TEST(TagScanner, TagTextAsOneLine) {
    struct Case {
        const char* what;
        std::string text;
        Lines tags;
    };
    const Case cases[] = {
        {"line breaks and tabs become one blank",
         "<a\r\n\tb=\"1\"\n\n\tc=\"2\"\t>",
         {"<a b=\"1\" c=\"2\" >"}},
        {"two blanks stay two", "<a  b=\"1\">", {"<a  b=\"1\">"}},
        {"any control byte is a blank", std::string("<a\x01\x1f") + "b>", {"<a b>"}},
        {"bytes from 127 up are kept",
         "<t n=\"\xc3\xa9\x7f\xff\">",
         {"<t n=\"\xc3\xa9\x7f\xff\">"}},
        {"content between tags is dropped", "<a>text</a>", {"<a>", "</a>"}},
        {"a '>' in content is a line of indentation", "<a>x > y</a>", {"<a>", "  ", "</a>"}},
        {"an unclosed tag at the end is no line", "<a><b", {"<a>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scan(c.text), c.tags);
    }
}

TEST(TagScanner, BlockEndsCuttingTagsChangeNothing) {
    const std::string text = test::harbourPlaylist();
    const Lines whole = scan(text);
    ASSERT_EQ(whole.size(), 81u);
    EXPECT_EQ(whole[12], "    <AudioAttributeItem index=\"4\" codec=\"MLP\" channels=\"8\"/>");
    // One byte at a time cuts every "</", "/>", "?>" and "-->" in two.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u, 4095u}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(scan(text, piece), whole);
    }
}

TEST(TagScanner, ListBeyondItsBudgetIsAnError) {
    // Every tag opens a level: the indentation of each line grows with the
    // file, so the list would grow with the square of its size.
    std::string nesting;
    for (int n = 0; n < 100000; ++n) {
        nesting += "<a>";
    }
    EXPECT_THROW(scan(nesting, 4096, 1 << 20), CommandError);
    // Millions of empty lines.
    EXPECT_THROW(scan(std::string(1 << 20, '>'), 65536, 1 << 20), CommandError);
    // One endless tag.
    EXPECT_THROW(scan("<a" + std::string(1 << 20, 'x'), 65536, 1 << 20), CommandError);
    try {
        scan(nesting, 4096, 1 << 20);
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(),
                     "Too many tags in the playlist: their list would exceed 1048576 bytes");
    }
    EXPECT_EQ(scan(nesting.substr(0, 300), 4096, 1 << 20).size(), 100u) << "small enough";
}

}  // namespace
}  // namespace tarnwick
