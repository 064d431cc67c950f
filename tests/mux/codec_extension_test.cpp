/*
 * Checks codecExtension against a table of stream codes. For each range it checks the first and
 * last code, which give the usual file extension for that coding. It also checks codes just
 * outside the ranges, kNoStream, and a value above one byte (0x1A0), all of which give an empty
 * string.
 */
#include "mux/codec_extension.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// Each coding's first and last code, and the codes just outside them.
TEST(CodecExtension, EveryCodingGetsItsUsualExtension) {
    const struct {
        StreamCode code;
        const char* extension;
    } cases[] = {
        {0x55, "vc1"},   {0x56, "vc1"}, {0xE0, "m2v"}, {0xE1, "m2v"}, {0xE2, "h264"},
        {0xE3, "h264"},  {0x80, "ac3"}, {0x87, "ac3"}, {0x88, "dts"}, {0x8F, "dts"},
        {0xA0, "wav"},   {0xA7, "wav"}, {0xB0, "thd"}, {0xB7, "thd"}, {0xC0, "eac3"},
        {0xCF, "eac3"},  {0x20, "sup"}, {0x3F, "sup"}, {0x60, "sup"}, {0x7F, "sup"},
        {kNoStream, ""}, {0x00, ""},    {0x1F, ""},    {0x40, ""},    {0x54, ""},
        {0x57, ""},      {0x90, ""},    {0xA8, ""},    {0xB8, ""},    {0xD0, ""},
        {0xE4, ""},      {0xFD, ""},    {0x1A0, ""},
    };
    for (const auto& c : cases) {
        // Wrapping the result in std::string makes the comparison by text, and the hex manipulator
        // prints a failing code in the form the table uses.
        EXPECT_EQ(std::string(codecExtension(c.code)), c.extension)
            << "code 0x" << std::hex << c.code;
    }
}

}  // namespace
}  // namespace tarnwick
