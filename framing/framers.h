#pragma once

#include <memory>

#include "framing/framer.h"
#include "ps/stream_code.h"

namespace tarnwick::framing {

// What a stream is, as the pass's slot tells it.
struct StreamCoding {
    StreamKind kind = StreamKind::Video;
    VideoCoding video = VideoCoding::Mpeg2;         // for video
    AudioCoding audio = AudioCoding::DolbyDigital;  // for audio
    // MPEG audio (stream ids 0xC0 to 0xDF, the audio of many DVDs), which
    // has no audio coding of the pass's own: `audio` says nothing then.
    bool mpegAudio = false;
};

// The framer of a stream of this coding, handing its frames to `frames`;
// nullptr for a coding that no Matroska track is made of.
std::unique_ptr<Framer> makeFramer(const StreamCoding& coding, Framer::FrameSink frames,
                                   Framer::WarningSink warnings);

}  // namespace tarnwick::framing
