#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ps/dolby_digital_rates.h"
#include "ps/frame_counter.h"
#include "ps/slot_table.h"
#include "ps/stream_code.h"

namespace tarnwick {

class Host;

// Pictures counted in a video slot. 64 bits: a long feature, or a damaged
// one full of start codes, must never wrap the count.
using FrameCount = std::int64_t;

// How a registration reports: in check mode the detection lines go to the
// log; in demux mode nothing is logged (log == nullptr).
struct RegistrationReport {
    Host* log = nullptr;
    bool details = false;  // "Detailed info": subpicture registrations add their first PTS
};

// The record of the streams found by the last pass, per slot.
struct StreamTable {
    // VideoCodes, AudioCodes and SubpictureCodes: the code per slot.
    SlotTable<StreamCode, kCodeSlots> codes{};
    // VideoFirstPtsShown and AudioFirstPtsShown: the slot's first PTS is
    // logged (and its analyser called) in this pass. Subpictures log theirs
    // at registration and leave their flags alone.
    SlotTable<bool> firstPtsShown{};
    // The PTS a subpicture registration saw (the one its detail line shows).
    std::array<std::uint32_t, kStreamSlots.subpicture> subpictureFirstPts{};
    std::array<std::int32_t, 4> AudioSampleRates{};
    std::array<std::int32_t, 19> AudioBitRates{};
    // Pictures per video slot; the commands zero them, a pass only adds.
    std::array<FrameCount, kStreamSlots.video> FrameCounts{};
    // What FrameCounts miss or take wrongly where a start code is split
    // between two chunks: added to them, the pictures each stream holds.
    std::array<FrameCount, kStreamSlots.video> splitStartCodes{};
    std::array<StartCodeCarry, kStreamSlots.video> startCodeCarry{};

    // Zeroes the counts and what they carry from chunk to chunk.
    void clearFrameCounts();
    // The pictures of a video slot's stream, split start codes included.
    FrameCount exactFrameCount(int slot) const;
    // Whether a pass has filled the codes: until the first one every code is
    // 0, which is no stream that a pass found.
    bool filledByPass = false;

    // What a pass resets first: codes to -1, first-PTS flags cleared, audio
    // tables written afresh; from then on the codes are a pass's. FrameCounts
    // are left alone.
    void resetForPass();

    // Each registration acts only on a free slot and then returns true; a slot
    // already taken in this pass keeps its code, and nothing is logged.
    bool registerMpeg2Video(int slot, StreamCode code, const RegistrationReport& report);
    bool registerH264Video(int slot, StreamCode code, const RegistrationReport& report);
    bool registerVc1Video(int slot, StreamCode code, const RegistrationReport& report);
    bool registerAudio(AudioCoding coding, int slot, StreamCode code,
                       const RegistrationReport& report);
    bool registerSubpicture(int slot, StreamCode code, std::uint32_t currentPts,
                            const RegistrationReport& report);
    bool registerExtendedSubpicture(int slot, StreamCode code, const RegistrationReport& report);

  private:
    bool claim(StreamKind kind, int slot, StreamCode code);
    bool registerVideo(int slot, StreamCode code, std::string_view name,
                       const RegistrationReport& report);
};

// Names for the check box captions and output file names; empty for a code
// that names no known stream.
std::string_view VideoStreamName(StreamCode code);
std::string_view AudioStreamName(StreamCode code);
std::string_view SubpictureStreamName(StreamCode code);

// The caption Read EVO gives the box of a stream it found: its name and its
// slot, one digit for video, two for the others ("VC-1.stream.0",
// "DD+.stream.01", "Subpicture.02").
std::string streamCaption(StreamKind kind, StreamCode code, int slot);

}  // namespace tarnwick
