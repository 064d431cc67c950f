#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// How far behind an attribute's name its value may end: a value that closes
// later is not found.
inline constexpr std::size_t kAttributeReach = 255;

// The first place of `pattern` in `text`, ASCII letters compared upper-cased
// on both sides; npos when there is none.
std::size_t findFolded(std::string_view text, std::string_view pattern);
bool containsFolded(std::string_view text, std::string_view pattern);

// Looks the attribute `name` up in one tag text: its first occurrence
// anywhere in the tag counts (case-folded), and the value is what stands
// between the first two double quotes after the first "=" within the next
// kAttributeReach characters, in its own letter case. When the tag does not
// hold the name, `holder` keeps the value it had: every place that looks an
// attribute up owns a holder that remembers the last value found there.
void AttrValue(std::string_view tag, std::string_view name, std::string& holder);

// The attribute's value as a signed 32-bit integer; 0 when the tag does not
// hold it or the value does not convert as a whole.
std::int32_t AttrInt(std::string_view tag, std::string_view name);

// Leading blanks and a sign are allowed, then decimal digits, or hexadecimal
// digits after "$" or "0x"; nothing may follow. nullopt when the text does not
// convert or lies outside the 32-bit range.
std::optional<std::int32_t> parseInt32(std::string_view text);

// parseInt32 that throws CommandError "'<text>' is not a valid integer value".
std::int32_t strToInt(std::string_view text);

}  // namespace tarnwick
