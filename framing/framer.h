#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "matroska/track_settings.h"

namespace tarnwick::framing {

// One coded frame of a stream, as it goes into one Matroska block.
struct Frame {
    std::span<const std::uint8_t> bytes;  // valid only during the call that hands it over
    // When it is shown (audio: heard), in ns on the stream's own time line
    // (StreamClock): the time stamps of the stream's packets, counted on
    // across a wrap of the 32-bit stamps.
    std::int64_t timeNs = 0;
    std::int64_t durationNs = 0;  // 0: not known
    bool keyFrame = true;
};

// Cuts one elementary stream into frames, as the demux pass hands over its
// packets, and describes the track they make.
//
// A packet's time stamp belongs to the first frame that starts in that
// packet; a frame that starts in a packet without one (or not first in it)
// is timed from the frame before by that frame's duration. Each framer says
// how it times reordered pictures.
//
// Damaged or cut frames are skipped with a warning; the frames after them
// keep their own times, so that the stream stays in sync.
class Framer {
  public:
    using FrameSink = std::function<void(const Frame&)>;
    using WarningSink = std::function<void(const std::string&)>;

    virtual ~Framer() = default;

    // A packet of the stream starts: `pts` when its own header carries one;
    // the header bytes of a private stream 1 substream after its id (LPCM:
    // six with the sample format, others three), empty for other streams.
    virtual void startPacket(std::optional<std::uint32_t> pts,
                             std::span<const std::uint8_t> substreamHeader) = 0;
    // Its payload (after the substream id and header of private streams), in
    // pieces of any size.
    virtual void addPayload(std::span<const std::uint8_t> bytes) = 0;
    // The stream ends: what is held goes out.
    virtual void finish() = 0;

    // The track once the stream's headers have told what it needs (codec,
    // private data, sizes, rates); nullopt before. The number, language,
    // name and default flag are the caller's.
    virtual std::optional<matroska::TrackSettings> track() const = 0;
};

}  // namespace tarnwick::framing
