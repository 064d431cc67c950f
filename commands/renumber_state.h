#pragma once

#include <array>
#include <cstdint>

namespace tarnwick {

// The new identifiers that one Rebuild gives the streams it writes. It lives
// across both files of a feature, so that a stream present in both keeps one
// identifier, and stays as the last Rebuild left it until the next one.
struct RenumberState {
    static constexpr std::uint8_t kNone = 0xFF;

    // Indexed by an old identifier byte: stream_id, substream id or
    // stream_id_extension alike. kNone: no new identifier given yet.
    std::array<std::uint8_t, 256> RenumberTable = filledTable();
    // How many streams of each kind have been given a new identifier.
    std::uint8_t NextVideoNumber = 0;
    std::uint8_t NextAudioNumber = 0;
    std::uint8_t NextSubpictureNumber = 0;

    void reset() { *this = RenumberState(); }

  private:
    static constexpr std::array<std::uint8_t, 256> filledTable() {
        std::array<std::uint8_t, 256> table{};
        table.fill(kNone);
        return table;
    }
};

}  // namespace tarnwick
