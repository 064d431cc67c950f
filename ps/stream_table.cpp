/*
 * Keeps, per slot, the stream code that the last pass found, together with the picture counts of
 * the video slots. resetForPass frees every slot by setting its code to kNoStream. Each register
 * function then goes through claim, which takes only a slot inside its kind's range that holds no
 * code yet, and logs a "found" line only after a successful claim. resetForPass must run before
 * any registration: until then every code is 0, and claim treats any code of 0 or more as taken.
 * The name functions turn a code into caption text through the coding table, and streamCaption
 * appends the slot number.
 */
#include "ps/stream_table.h"

#include <cstdio>
#include <string>

#include "base/host.h"
#include "base/text_format.h"
#include "ps/codings.h"

namespace tarnwick {

namespace {

// Logs nothing in demux mode, where log is null; in check mode the line reads name, slot and "
// found!", e.g. "Subpicture stream 3 found!".
void logFound(const RegistrationReport& report, std::string_view name, int slot) {
    if (report.log != nullptr) {
        std::string line(name);
        line += std::to_string(slot);
        line += " found!";
        report.log->log(line);
    }
}

// A named stream's name, empty for a code of no coding of the kind or past
// the coding's named ids.
std::string_view nameOf(StreamKind kind, StreamCode code) {
    // Empty both when the kind has no coding for the code and when the code lies past the coding's
    // last named id.
    const CodingEntry* coding = codingOf(kind, code);
    return coding != nullptr && code <= coding->namedLast ? coding->streamName : std::string_view();
}

}  // namespace

// Clearing the carry with the counts keeps a start code left half-read at the end of one run from
// being completed by the first chunk of the next.
void StreamTable::clearFrameCounts() {
    FrameCounts = {};
    splitStartCodes = {};
    startCodeCarry = {};
}

// The slot is not range-checked here, so it must be a valid video slot.
FrameCount StreamTable::exactFrameCount(int slot) const {
    const auto index = static_cast<std::size_t>(slot);
    return FrameCounts[index] + splitStartCodes[index];
}

// The audio tables are written back from their constants, so whatever a previous pass left in them
// is discarded; FrameCounts are left alone, so they keep adding up across passes until
// clearFrameCounts.
void StreamTable::resetForPass() {
    AudioSampleRates = kAudioSampleRates;
    AudioBitRates = kAudioBitRates;
    codes.fill(kNoStream);
    firstPtsShown.fill(false);
    subpictureFirstPts.fill(0);
    filledByPass = true;
}

// Only the pass's slots are ever filled: the video codes beyond the first
// two stay as they are.
bool StreamTable::claim(StreamKind kind, int slot, StreamCode code) {
    // A slot is free only while its code is negative; a slot outside the kind's range is refused
    // the same way as a taken one.
    if (!kStreamSlots.holds(kind, slot) || codes.at(kind, slot) >= 0) {
        return false;
    }
    codes.at(kind, slot) = code;
    return true;
}

bool StreamTable::registerVideo(int slot, StreamCode code, std::string_view name,
                                const RegistrationReport& report) {
    if (!claim(StreamKind::Video, slot, code)) {
        return false;
    }
    logFound(report, name, slot);
    return true;
}

bool StreamTable::registerMpeg2Video(int slot, StreamCode code, const RegistrationReport& report) {
    return registerVideo(slot, code, codingEntry(VideoCoding::Mpeg2).foundText, report);
}

bool StreamTable::registerH264Video(int slot, StreamCode code, const RegistrationReport& report) {
    return registerVideo(slot, code, codingEntry(VideoCoding::H264).foundText, report);
}

bool StreamTable::registerVc1Video(int slot, StreamCode code, const RegistrationReport& report) {
    return registerVideo(slot, code, codingEntry(VideoCoding::Vc1).foundText, report);
}

bool StreamTable::registerAudio(AudioCoding coding, int slot, StreamCode code,
                                const RegistrationReport& report) {
    if (!claim(StreamKind::Audio, slot, code)) {
        return false;
    }
    logFound(report, codingEntry(coding).foundText, slot);
    return true;
}

bool StreamTable::registerSubpicture(int slot, StreamCode code, std::uint32_t currentPts,
                                     const RegistrationReport& report) {
    if (!claim(StreamKind::Subpicture, slot, code)) {
        return false;
    }
    logFound(report, "Subpicture stream ", slot);
    // The claim above has already checked the slot against the subpicture range, which keeps this
    // index in bounds.
    subpictureFirstPts[slot] = currentPts;
    // The PTS line is written only in check mode with details on; the PTS itself is stored either
    // way.
    if (report.log != nullptr && report.details) {
        report.log->log("   First PTS = " + hex8(currentPts));
    }
    return true;
}

bool StreamTable::registerExtendedSubpicture(int slot, StreamCode code,
                                             const RegistrationReport& report) {
    if (!claim(StreamKind::Subpicture, slot, code)) {
        return false;
    }
    logFound(report, "Extended subpicture stream ", slot);
    return true;
}

std::string_view VideoStreamName(StreamCode code) {
    // kNoStream gets its own text; any other code goes through nameOf and may come back empty.
    return code == kNoStream ? "No video stream" : nameOf(StreamKind::Video, code);
}

std::string_view AudioStreamName(StreamCode code) {
    return code == kNoStream ? "No audio stream" : nameOf(StreamKind::Audio, code);
}

// Only the first sixteen ids of each subpicture kind have a name: the others
// fall on slots 16-31, which have no check box.
std::string_view SubpictureStreamName(StreamCode code) {
    return code == kNoStream ? "No subpicture stream" : nameOf(StreamKind::Subpicture, code);
}

std::string streamCaption(StreamKind kind, StreamCode code, int slot) {
    std::string_view name;
    // Two digits is the default, for audio and subpicture; video uses one.
    int digits = 2;
    switch (kind) {
        case StreamKind::Video:
            name = VideoStreamName(code);
            digits = 1;
            break;
        case StreamKind::Audio:
            name = AudioStreamName(code);
            break;
        case StreamKind::Subpicture:
            name = SubpictureStreamName(code);
            break;
    }
    char suffix[16];
    // The digit count is a minimum width: audio slot 1 gives ".01", video slot 0 gives ".0", and
    // video slot 12 still prints ".12".
    std::snprintf(suffix, sizeof suffix, ".%0*d", digits, slot);
    return std::string(name) + suffix;
}

}  // namespace tarnwick
