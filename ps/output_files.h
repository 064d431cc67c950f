#pragma once

#include <functional>
#include <memory>
#include <span>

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

    // Every stream by its own id, whatever its slot and box (a Matroska file
    // makes a track of each): when set, the pass hands over each chunk of
    // video, audio and subpictures that names its stream, with the slot it
    // lies in (-1 for MPEG audio, which has none), and writes no file of
    // `files`.
    std::function<void(StreamKind kind, int slot, const PayloadChunk& chunk,
                       std::span<const std::uint8_t> data)>
        everyStream;

    // Closes every open file in the order video, audio, subpicture; all are
    // closed even when one fails, then the first failure is thrown.
    void closeAll();
};

}  // namespace tarnwick
