#include "base/utf8_text.h"

#include <nlohmann/json.hpp>

namespace tarnwick {
namespace {

// The text with every malformed UTF-8 sequence replaced by U+FFFD: the JSON
// library's serializer does the replacing, its parser gives the string back.
std::string repairedUtf8(std::string_view text) {
    const std::string quoted = nlohmann::json(std::string(text))
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

bool isUtf8(std::string_view text) {
    return repairedUtf8(text) == text;
}

std::string cleanText(std::string_view text) {
    const std::string repaired = repairedUtf8(text);
    std::string clean;
    clean.reserve(repaired.size());
    for (std::size_t n = 0; n < repaired.size(); ++n) {
        const char c = repaired[n];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n' || c == '\r') {
            clean += ' ';
        } else if (byte == 0xC2 && n + 1 < repaired.size() &&
                   static_cast<unsigned char>(repaired[n + 1]) < 0xA0) {
            ++n;  // U+0080 to U+009F, the C1 controls
        } else if (!isControl(byte)) {
            clean += c;
        }
    }
    return clean;
}

}  // namespace tarnwick
