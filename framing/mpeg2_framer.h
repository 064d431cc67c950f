#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framing/framer.h"
#include "framing/once_warnings.h"
#include "framing/start_code_units.h"
#include "framing/stream_clock.h"

namespace tarnwick::framing {

// MPEG-2 video ("V_MPEG2"): one frame per coded picture (both fields of a
// field-coded picture together), the sequence header, its extensions and
// the GOP header in front of the picture that follows them. The private
// data is the first sequence header with the sequence extension (and
// sequence display extension) after it. I pictures are key frames.
//
// Frames come in decoding order, each timed when it is shown: by its own
// PTS, else from the last timed picture of its group by the temporal
// references' difference (a B picture comes before the anchor stored ahead
// of it); a group without a timed picture follows the group before, shown
// after all of its pictures.
class Mpeg2Framer : public Framer {
  public:
    Mpeg2Framer(FrameSink frames, WarningSink warnings);

    void startPacket(std::optional<std::uint32_t> pts,
                     std::span<const std::uint8_t> substreamHeader) override;
    void addPayload(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    std::optional<matroska::TrackSettings> track() const override;

  private:
    struct Sequence {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t aspectCode = 1;
        std::uint32_t rateCode = 0;
        std::uint32_t rateExtensionN = 0;
        std::uint32_t rateExtensionD = 0;
        bool progressive = false;
    };
    struct PendingFrame {
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint32_t> pts;
        int group = 0;
        bool hasPicture = false;
        bool hasSlice = false;
        std::string damage;  // why the frame is skipped; empty: it is whole
        std::uint32_t temporalReference = 0;
        std::uint32_t codingType = 0;
        std::uint32_t structure = 3;  // frame; 1 and 2 are the top and bottom field
        bool secondField = false;
        bool repeatFirstField = false;
        bool topFieldFirst = false;
    };
    // When the pictures of a group are shown: temporal_reference counts
    // them in display order from the group's first.
    struct GroupTiming {
        int group = 0;
        std::int64_t baseNs = 0;     // when its temporal reference 0 is shown
        std::uint32_t pictures = 0;  // its highest temporal reference so far, plus one
    };

    void onUnit(const StartCodeUnits::Unit& unit);
    void onSequenceHeader(const StartCodeUnits::Unit& unit);
    void onExtension(const StartCodeUnits::Unit& unit);
    void onPicture(const StartCodeUnits::Unit& unit);
    bool parseSequenceHeader(std::span<const std::uint8_t> unit);
    void openFrame(std::uint64_t offset);
    void append(const StartCodeUnits::Unit& unit);
    void markDamaged(const std::string& damage);
    void closeFrame();
    std::int64_t frameNs() const;
    std::int64_t durationNs(const PendingFrame& frame) const;

    FrameSink frames_;
    OnceWarnings warnings_;
    StartCodeUnits units_;
    StreamClock clock_;
    std::optional<Sequence> sequence_;
    std::vector<std::uint8_t> codecPrivate_;
    bool collectingPrivate_ = false;
    bool trackKnown_ = false;
    std::uint64_t skippedUnits_ = 0;
    std::optional<PendingFrame> frame_;
    int group_ = 0;
    std::optional<GroupTiming> timing_;
};

}  // namespace tarnwick::framing
