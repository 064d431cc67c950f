#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framing/framer.h"
#include "framing/h264_headers.h"
#include "framing/once_warnings.h"
#include "framing/start_code_units.h"
#include "framing/stream_clock.h"

namespace tarnwick::framing {

// H.264 from an Annex B byte stream ("V_MPEG4/ISO/AVC"): one frame per access
// unit (both fields of a field pair together), its NAL units each behind a
// 4-byte length, as mkvmerge writes them: the parameter sets and SEI stay
// in the stream, access unit delimiters, end of sequence and stream, and
// filler data go. The private data is the avcC record of the parameter sets
// seen up to the first frame. IDR pictures and pictures of intra slices only
// are key frames.
//
// Frames come in decoding order, each at its PTS. An access unit whose
// packet has no PTS (or that starts second in it) follows the frame before
// by the frame duration of the sequence's timing information: right for
// pictures stored in the order they are shown, not for a B picture shown
// before the anchor stored ahead of it (without the picture order count,
// which is not followed here, its time is not known).
class H264Framer : public Framer {
  public:
    H264Framer(FrameSink frames, WarningSink warnings);

    void startPacket(std::optional<std::uint32_t> pts,
                     std::span<const std::uint8_t> substreamHeader) override;
    void addPayload(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    std::optional<matroska::TrackSettings> track() const override;

  private:
    struct AccessUnit {
        std::vector<std::uint8_t> bytes;  // length-prefixed NAL units
        std::optional<std::uint32_t> pts;
        bool hasSlice = false;  // whole or damaged
        std::optional<H264SliceStart> firstSlice;
        std::uint32_t sequenceSet = 0;  // the first slice's
        bool idr = false;
        bool reference = false;  // nal_ref_idc above 0
        bool intraOnly = true;
        std::string damage;  // why it is skipped; empty: it is whole
    };

    void onUnit(const StartCodeUnits::Unit& unit);
    void onSlice(std::span<const std::uint8_t> nal, std::uint64_t offset);
    void rememberParameterSet(std::span<const std::uint8_t> nal, std::uint8_t type);
    void openUnit(std::uint64_t offset);
    void startUnitBefore(std::uint64_t offset);
    void append(std::span<const std::uint8_t> nal);
    void markDamaged(const std::string& damage);
    void closeUnit();
    void send(AccessUnit unit);
    std::int64_t frameNs(std::uint32_t sequenceSet) const;
    std::optional<std::int64_t> pictureOrder(const AccessUnit& unit);
    std::int64_t timeOf(const AccessUnit& unit, std::int64_t duration);
    std::vector<std::uint8_t> configurationRecord() const;

    FrameSink frames_;
    OnceWarnings warnings_;
    StartCodeUnits units_;
    StreamClock clock_;
    std::map<std::uint32_t, H264SequenceSet> sequenceSets_;
    std::map<std::uint32_t, std::uint32_t> pictureSets_;  // id -> its sequence set's id
    std::map<std::uint32_t, std::vector<std::uint8_t>> sequenceSetBytes_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pictureSetBytes_;
    std::optional<AccessUnit> unit_;
    std::optional<AccessUnit> firstField_;  // waiting for the other field
    std::optional<H264SequenceSet> trackSequence_;
    std::vector<std::uint8_t> codecPrivate_;
    std::optional<std::int64_t> nextTimeNs_;
    // The picture order count of the reference picture before (order type 0).
    std::int64_t previousOrderMsb_ = 0;
    std::uint32_t previousOrderLsb_ = 0;
    // Where order count 0 of the pictures since the last IDR picture lies,
    // from the last picture with its own stamp; and where the pictures shown
    // so far end.
    std::optional<std::int64_t> orderZeroNs_;
    std::optional<std::int64_t> shownEndNs_;
};

}  // namespace tarnwick::framing
