/*
 * Reads attribute values out of one line of tag text and turns them into 32-bit integers.
 * findFolded is the case-insensitive search that AttrValue uses to find the attribute name.
 * AttrValue then cuts out the quoted text after that name. AttrInt passes that text through
 * parseInt32, and strToInt turns a failed parse into a CommandError.
 */
#include "playlist/attributes.h"

#include <algorithm>

#include "base/errors.h"

namespace tarnwick {

namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Starting at `base` makes any character that is not a digit of that base fail the final test: in
// base 10 'a' keeps 10 and gives -1.
int digitValue(char c, int base) {
    int value = base;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

}  // namespace

std::size_t findFolded(std::string_view text, std::string_view pattern) {
    // An empty pattern is found at position 0.
    if (pattern.empty()) {
        return 0;
    }
    const auto found = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                                   [](char a, char b) { return upperAscii(a) == upperAscii(b); });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

bool containsFolded(std::string_view text, std::string_view pattern) {
    return findFolded(text, pattern) != std::string_view::npos;
}

void AttrValue(std::string_view tag, std::string_view name, std::string& holder) {
    const std::size_t at = findFolded(tag, name);
    if (at == std::string_view::npos) {
        return;
    }
    // Example: tag `<X index="3">` and name "index" give rest `="3">`, then `"3">` after the "=",
    // then `3">` after the quote, so the value is "3". With no "=" or no opening quote, the search
    // goes on from where it stands.
    std::string_view rest = tag.substr(at + name.size(), kAttributeReach);
    if (const std::size_t equals = rest.find('='); equals != std::string_view::npos) {
        rest.remove_prefix(equals + 1);
    }
    if (const std::size_t quote = rest.find('"'); quote != std::string_view::npos) {
        rest.remove_prefix(quote + 1);
    }
    const std::size_t closing = rest.find('"');
    // A name that is found but has no closing quote within reach empties the holder instead of
    // keeping its old value.
    holder =
        closing == std::string_view::npos ? std::string() : std::string(rest.substr(0, closing));
}

std::int32_t AttrInt(std::string_view tag, std::string_view name) {
    std::string value;
    AttrValue(tag, name, value);
    // A tag without the name leaves the local holder empty, and empty text does not parse, so 0
    // comes back.
    return parseInt32(value).value_or(0);
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        at += 1;
    } else if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
        base = 16;
        at += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is refused; trailing blanks fail
    // later as non-digits.
    if (at == text.size()) {
        return std::nullopt;
    }
    // One more than the largest magnitude, so that the negative limit fits.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps the magnitude far inside 64 bits. "2147483648" reaches
        // exactly kLimit and passes here, then fails below; "-2147483648" gives -2^31 and
        // converts.
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Only the positive side needs this test, since a negative value's magnitude is at most
    // kLimit.
    if (value >= kLimit) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t strToInt(std::string_view text) {
    const auto value = parseInt32(text);
    if (!value) {
        throw CommandError("'" + std::string(text) + "' is not a valid integer value");
    }
    return *value;
}

}  // namespace tarnwick
