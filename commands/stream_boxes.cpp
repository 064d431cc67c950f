/*
 * Gives the window's stream check boxes their captions. Construction sets the design captions and
 * the subpicture hints. Resetcbs disables every box and sets its placeholder caption, and
 * anyChecked tests for any tick. Each step walks all the boxes through the table's forEach, which
 * passes a kind, slot and box.
 */
#include "commands/stream_boxes.h"

namespace tarnwick {

namespace {

// The caption of a box in the design state, and the one Resetcbs gives it.
struct BoxCaptions {
    const char* design;
    const char* placeholder;
};

BoxCaptions captionsOf(StreamKind kind) {
    switch (kind) {
        case StreamKind::Video:
            return {"Video stream", "No video stream"};
        case StreamKind::Audio:
            return {"Audio stream", "No audio stream"};
        case StreamKind::Subpicture:
            break;
    }
    // Subpicture and any kind not named above get the subpicture captions.
    return {"Subpicture", "No subpicture"};
}

}  // namespace

StreamBoxes::StreamBoxes() {
    forEach([](StreamKind kind, int slot, StreamBox& box) {
        box.caption = captionsOf(kind).design;
        // Subpicture slot 0 keeps an empty hint.
        if (kind == StreamKind::Subpicture && slot > 0) {
            box.hint = "Check the desired subpicture streams";
        }
    });
}

void StreamBoxes::Resetcbs() {
    forEach([](StreamKind kind, int, StreamBox& box) {
        box.enabled = false;
        box.caption = captionsOf(kind).placeholder;
    });
}

bool StreamBoxes::anyChecked() const {
    bool any = false;
    forEach([&any](StreamKind, int, const StreamBox& box) { any = any || box.checked; });
    return any;
}

}  // namespace tarnwick
