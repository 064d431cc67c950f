#pragma once

#include <string>

#include "ps/slot_table.h"

namespace tarnwick {

// One stream check box of the window, as plain data.
struct StreamBox {
    std::string caption;
    std::string hint;
    bool enabled = false;
    bool checked = false;
};

// The 40 stream check boxes: box k of a kind stands for slot k of that kind
// (cbVideo0 to cbVideo7, cbAudio00 to cbAudio15, cbSub00 to cbSub15).
struct StreamBoxes : SlotTable<StreamBox, kBoxSlots> {
    // The design state: every box disabled and unticked, with its design caption.
    StreamBoxes();

    // Every box disabled with its placeholder caption; ticks and hints stay.
    void Resetcbs();

    // "Demux" is usable while at least one box is ticked, enabled or not.
    bool anyChecked() const;
};

}  // namespace tarnwick
