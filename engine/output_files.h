#pragma once

#include <array>
#include <memory>

#include "engine/stream_sink.h"
#include "engine/stream_table.h"

namespace tarnwick {

// The output files of one Demux run, one per ticked stream box. A slot without
// a file is never written, whatever its box says later.
struct OutputFiles {
    std::array<std::unique_ptr<StreamSink>, kVideoSlots> video;
    std::array<std::unique_ptr<StreamSink>, kAudioSlots> audio;
    std::array<std::unique_ptr<StreamSink>, kSubpictureBoxes> subpicture;

    // Closes every open file in the order video, audio, subpicture; all are
    // closed even when one fails, then the first failure is thrown.
    void closeAll();
};

}  // namespace tarnwick
