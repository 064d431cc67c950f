#pragma once

#include <array>
#include <cstdint>

#include "ps/slot_table.h"

namespace tarnwick {

// The new identifiers that one Rebuild gives the streams it writes. It lives
// across both files of a feature, so that a stream present in both keeps one
// identifier, and stays as the last Rebuild left it until the next one.
struct RenumberState {
    static constexpr std::uint8_t kNone = 0xFF;

    // Indexed by an old identifier byte: stream_id, substream id or
    // stream_id_extension alike. kNone: no new identifier given yet.
    std::array<std::uint8_t, 256> RenumberTable = filledTable();
    // NextVideoNumber, NextAudioNumber and NextSubpictureNumber: how many
    // streams of each kind have been given a new identifier.
    SlotTable<std::uint8_t, kOnePerKind> nextNumbers{};

    std::uint8_t& nextNumber(StreamKind kind) { return nextNumbers.at(kind, 0); }
    std::uint8_t nextNumber(StreamKind kind) const { return nextNumbers.at(kind, 0); }

    void reset() { *this = RenumberState(); }

  private:
    static constexpr std::array<std::uint8_t, 256> filledTable() {
        std::array<std::uint8_t, 256> table{};
        table.fill(kNone);
        return table;
    }
};

}  // namespace tarnwick
