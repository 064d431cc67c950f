#include "playlist/tag_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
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

// The scan as plainly as it can be written, byte by byte: a closing tag
// erases the front of the line at once, which costs a move of the whole line
// each time.
Lines referenceScan(const std::string& text) {
    Lines tags;
    std::string line;
    std::int64_t depth = 0;
    bool inTag = false;
    unsigned char previous = 0;
    unsigned char beforePrevious = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '<') {
            inTag = true;
            ++depth;
        }
        if (inTag && b >= 32) {
            line += c;
        } else if (inTag && (line.empty() || line.back() != ' ')) {
            line += ' ';
        }
        if (b == '/' && previous == '<') {
            depth -= 2;
            line.erase(0, 2);
        }
        if (b == '>') {
            inTag = false;
            tags.push_back(line);
            line.clear();
            depth -=
                (previous == '/') + (previous == '?') + (previous == '-' && beforePrevious == '-');
            if (depth > 0) {
                line.assign(static_cast<std::size_t>(depth) * 2, ' ');
            }
        }
        beforePrevious = previous;
        previous = b;
    }
    return tags;
}

TEST(TagScanner, SameTagsAsThePlainWalk) {
    const std::string tricky[] = {
        "</a>",            // the closing tag drops its own "</"
        "</\x01a>",        // then a control byte on an empty line
        "<a>\n</\t\tb>",   // ... and on an indent that was dropped
        "<<</>>",          // more "</" than indentation
        "<a></</</</b>>",  // the drops eat into the tag's own text
        "<a><b><c></\n/c></b></a>",
        "<a " + std::string(300, 'x') + "</</</" + "</" + ">",
        "<a>" + std::string(50, '<') + std::string(60, '/') + ">",
        "<!-- a --><?p?><b/><c>--></c>",
        "<a>>>\x01\x02</a   >",
        "<a\r\n</\r\n</>",
        "x</y>z<//>",
        "<a><b>\x7f\x80\xff</b></a>",
    };
    for (const std::string& text : tricky) {
        SCOPED_TRACE(testing::PrintToString(text));
        const Lines expected = referenceScan(text);
        for (std::size_t piece : {1u, 2u, 5u, 262144u}) {
            EXPECT_EQ(scan(text, piece), expected) << "in pieces of " << piece;
        }
    }
    // Random texts, heavy in the bytes that steer the scan.
    const std::string alphabet = "<<</>>/?-!  ab\n\t\x01\x7f";
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 400, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        const std::size_t piece = 1 + random() % 64;
        const Lines got = scan(text, piece);
        ASSERT_EQ(got, referenceScan(text)) << "round " << round << " in pieces of " << piece
                                            << ": " << testing::PrintToString(text);
    }
}

TEST(TagScanner, ManyClosingTagsInOneLongTag) {
    // Each "</" drops two characters from the front of a line of 64 KiB: the
    // result of the plain walk, without its cost.
    const std::string text = "<a " + std::string(65536, 'x') + [] {
        std::string closers;
        for (int n = 0; n < 20000; ++n) {
            closers += "</";
        }
        return closers;
    }() + ">";
    const Lines tags = scan(text, 4096);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags, referenceScan(text));
    EXPECT_EQ(tags[0].size(), 3u + 65536 + 1);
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
