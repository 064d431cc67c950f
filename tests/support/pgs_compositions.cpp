#include "tests/support/pgs_compositions.h"

namespace tarnwick::test {

std::vector<PgsComposition> pgsCompositions(const sample::Bytes& sup) {
    // Each segment: "PG", PTS, DTS, type, 16-bit payload size, payload; the
    // composition's object count is its payload's 11th byte.
    std::vector<PgsComposition> out;
    for (std::size_t at = 0; at + 13 <= sup.size();
         at += 13 + (static_cast<std::size_t>(sup[at + 11]) << 8 | sup[at + 12])) {
        if (sup[at + 10] == 0x16 && at + 13 + 11 <= sup.size()) {
            out.push_back({static_cast<std::uint32_t>(sup[at + 2]) << 24 |
                               static_cast<std::uint32_t>(sup[at + 3]) << 16 |
                               static_cast<std::uint32_t>(sup[at + 4]) << 8 | sup[at + 5],
                           sup[at + 13 + 10] > 0});
        }
    }
    return out;
}

}  // namespace tarnwick::test
