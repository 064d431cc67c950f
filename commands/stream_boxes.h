#pragma once

#include <array>
#include <string>

namespace tarnwick {

// One stream check box of the window, as plain data.
struct StreamBox {
    std::string caption;
    std::string hint;
    bool enabled = false;
    bool checked = false;
};

// The 40 stream check boxes: box k of a family stands for slot k of that kind.
struct StreamBoxes {
    std::array<StreamBox, 8> video;        // cbVideo0 to cbVideo7
    std::array<StreamBox, 16> audio;       // cbAudio00 to cbAudio15
    std::array<StreamBox, 16> subpicture;  // cbSub00 to cbSub15

    // The design state: every box disabled and unticked, with its design caption.
    StreamBoxes();

    // Every box disabled with its placeholder caption; ticks and hints stay.
    void Resetcbs();

    // "Demux" is usable while at least one box is ticked, enabled or not.
    bool anyChecked() const;
};

}  // namespace tarnwick
