#pragma once

#include <functional>
#include <memory>

#include "ps/slot_table.h"
#include "ps/stream_code.h"
#include "ps/stream_sink.h"
#include "ps/stream_table.h"

namespace tarnwick {

// A stream that the demux pass meets in a slot that has no output file.
struct AppearingStream {
    StreamKind kind = StreamKind::Video;
    int slot = 0;
    StreamCode code = kNoStream;
};

// The output files of one Demux run, one per ticked stream box. A slot without
// a file is never written, whatever its box says later.
struct OutputFiles {
    SlotTable<std::unique_ptr<StreamSink>, kOutputSlots> files;

    // Streams that a fast Read EVO did not reach still get a file: when set,
    // the pass calls this at the first packet of a stream whose slot has no
    // file (once per slot and pass). A sink it returns takes the stream from
    // that packet on, and the pass ticks the slot's box as Read EVO ticks
    // the streams it finds; nullptr leaves the stream unwritten. Unset (the
    // window's Demux), only the files made at the start are written.
    std::function<std::unique_ptr<StreamSink>(const AppearingStream&)> createOnFirstPacket;

    // Closes every open file in the order video, audio, subpicture; all are
    // closed even when one fails, then the first failure is thrown.
    void closeAll();
};

}  // namespace tarnwick
