#include "commands/stream_boxes.h"

#include <algorithm>

namespace tarnwick {

StreamBoxes::StreamBoxes() {
    for (auto& box : video) {
        box.caption = "Video stream";
    }
    for (auto& box : audio) {
        box.caption = "Audio stream";
    }
    for (std::size_t k = 0; k < subpicture.size(); ++k) {
        subpicture[k].caption = "Subpicture";
        if (k > 0) {
            subpicture[k].hint = "Check the desired subpicture streams";
        }
    }
}

void StreamBoxes::Resetcbs() {
    for (auto& box : video) {
        box.enabled = false;
        box.caption = "No video stream";
    }
    for (auto& box : audio) {
        box.enabled = false;
        box.caption = "No audio stream";
    }
    for (auto& box : subpicture) {
        box.enabled = false;
        box.caption = "No subpicture";
    }
}

bool StreamBoxes::anyChecked() const {
    auto checked = [](const StreamBox& box) { return box.checked; };
    return std::any_of(video.begin(), video.end(), checked) ||
           std::any_of(audio.begin(), audio.end(), checked) ||
           std::any_of(subpicture.begin(), subpicture.end(), checked);
}

}  // namespace tarnwick
