#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framing/framer.h"
#include "framing/once_warnings.h"
#include "framing/start_code_units.h"
#include "framing/stream_clock.h"

namespace tarnwick::framing {

// VC-1 advanced profile ("V_MS/VFW/FOURCC" with a 'WVC1' bitmap header):
// one frame per frame start code with its fields and slices, and the
// sequence header and entry point (and their user data) in front of the
// frame that follows them, start codes included. Frames after an entry
// point and I frames are key frames.
//
// Blocks of this codec ID carry decoding times, as mkvmerge writes them and
// ffmpeg reads them: the stream's PTS values, lowest first, given to the
// frames in decoding order. The frames are held back a few at a time for
// that, so that a B frame's earlier PTS can go to the anchor decoded before
// it. A frame whose packet has no PTS (or that starts second in it) lasts
// from the frame before by that frame's duration, repeated fields included.
class Vc1Framer : public Framer {
  public:
    // Frames held back to sort the PTS values of: more than the B frames
    // between two anchors.
    static constexpr std::size_t kReorderFrames = 8;

    Vc1Framer(FrameSink frames, WarningSink warnings);

    void startPacket(std::optional<std::uint32_t> pts,
                     std::span<const std::uint8_t> substreamHeader) override;
    void addPayload(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    std::optional<matroska::TrackSettings> track() const override;

  private:
    struct Sequence {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t displayWidth = 0;
        std::uint32_t displayHeight = 0;
        std::uint32_t sampleWidth = 1;  // the aspect ratio of a sample
        std::uint32_t sampleHeight = 1;
        std::int64_t frameNs = 0;  // 0: no rate in the header
        bool pulldown = false;
        bool interlace = false;
        bool frameCounter = false;  // TFCNTRFLAG
        bool psf = false;
    };
    struct PendingFrame {
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint32_t> pts;
        bool entryPoint = false;
        bool hasPicture = false;
        std::string damage;  // why the frame is skipped; empty: it is whole
        bool intra = false;
        std::int64_t durationNs = 0;
    };
    struct HeldFrame {
        std::vector<std::uint8_t> bytes;
        bool timed = false;  // its packet's PTS is among times_
        std::int64_t durationNs = 0;
        bool keyFrame = false;
    };

    void onUnit(const StartCodeUnits::Unit& unit);
    void onSequenceHeader(const StartCodeUnits::Unit& unit);
    void onPictureHeader(std::span<const std::uint8_t> data);
    void openFrame(std::uint64_t offset);
    void append(const StartCodeUnits::Unit& unit);
    void markDamaged(const std::string& damage);
    void closeFrame();
    void release();
    std::int64_t frameNs() const;

    FrameSink frames_;
    OnceWarnings warnings_;
    StartCodeUnits units_;
    StreamClock clock_;
    std::optional<Sequence> sequence_;
    std::vector<std::uint8_t> sequenceHeader_;  // the first one, for the private data
    std::vector<std::uint8_t> entryPoint_;
    bool trackKnown_ = false;
    std::uint64_t skippedUnits_ = 0;
    std::optional<PendingFrame> frame_;
    std::deque<HeldFrame> held_;
    std::multiset<std::int64_t> times_;
    std::optional<std::int64_t> nextTimeNs_;
};

}  // namespace tarnwick::framing
