/*
 * Checks how attribute values are read from a playlist tag as text, how they are converted to
 * 32-bit integers, and the error raised for text that is not an integer. The tables cover name
 * case, quoting, value length, signs, hexadecimal prefixes, overflow and stray characters.
 */
#include "playlist/attributes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/errors.h"

namespace tarnwick {
namespace {

TEST(AttrValue, Cases) {
    struct Case {
        const char* what;
        std::string tag;
        const char* name;
        std::string before;  // the holder's value from an earlier tag
        std::string after;
    };
    // 252 characters: after the name come '=', the opening quote, these 252, and then the closing
    // quote as the 255th character.
    const std::string longValue(252, 'x');
    // Attribute names match regardless of case, and the first match wins even inside a longer
    // name. A missing attribute leaves the holder as it was, while a match that cannot be read
    // empties it.
    const Case cases[] = {
        {"plain", "<Title displayName=\"Main Feature\" id=\"2\">", "displayName", "",
         "Main Feature"},
        {"name in capitals", "<Title DISPLAYNAME=\"Main\">", "displayName", "", "Main"},
        {"value keeps its case", "<Title displayname=\"MiXeD\">", "DisplayName", "", "MiXeD"},
        {"blanks around '='", "<A codec = \"VC-1\">", "codec", "", "VC-1"},
        {"empty value", "<A codec=\"\">", "codec", "old", ""},
        {"single quotes give nothing", "<A codec='DD'/>", "codec", "old", ""},
        {"single quotes give the next double-quoted value", "<A codec='DD' channels=\"6\"/>",
         "codec", "", "6"},
        {"the first occurrence counts, also inside a longer name", "<A codecs=\"x\" codec=\"y\"/>",
         "codec", "", "x"},
        {"missing attribute keeps the holder", "<Chapter titleTimeBegin=\"00:10:00:00\"/>",
         "displayName", "Chapter 3", "Chapter 3"},
        {"closing quote as the 255th character after the name", "<A n=\"" + longValue + "\">", "n",
         "", longValue},
        {"closing quote as the 256th character after the name", "<A n=\"" + longValue + "x\">", "n",
         "old", ""},
        {"no closing quote", "<A n=\"open>", "n", "old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string holder = c.before;
        AttrValue(c.tag, c.name, holder);
        EXPECT_EQ(holder, c.after);
    }
}

TEST(AttrInt, Conversions) {
    struct Case {
        std::string value;
        std::int32_t expected;
    };
    // Decimal, "$" or "0x" hexadecimal, an optional sign and leading blanks are accepted. Anything
    // beyond the int32 range, a trailing blank, or a partial number reads as 0.
    const Case cases[] = {
        {"12", 12},
        {"  7", 7},
        {"+3", 3},
        {"-4", -4},
        {"$1F", 31},
        {"$1f", 31},
        {"0x10", 16},
        {"-$10", -16},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 0},
        {"$80000000", 0},
        {"99999999999999999999", 0},
        {"12 ", 0},
        {"1.5", 0},
        {"1e3", 0},
        {"abc", 0},
        {"", 0},
        {" ", 0},
        {"-", 0},
        {"$", 0},
        {"0x", 0},
        {"$G", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.value + "'");
        // The name is asked for in lower case, so this also exercises case-insensitive lookup.
        EXPECT_EQ(AttrInt("<Audio streamNumber=\"" + c.value + "\"/>", "streamnumber"), c.expected);
    }
    EXPECT_EQ(AttrInt("<Audio mediaAttr=\"2\"/>", "streamNumber"), 0) << "missing";
}

TEST(strToInt, ConvertsWholeTextsOrThrowsWithTheText) {
    EXPECT_EQ(strToInt(" -$7F"), -127);
    // Each text is one that AttrInt would turn into 0; strToInt instead throws, quoting the text
    // in its message.
    for (const std::string text : {"", "one", "3 ", "0x"}) {
        try {
            strToInt(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const CommandError& error) {
            EXPECT_EQ(error.what(), "'" + text + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace tarnwick
