#include "ps/stream_table.h"

#include <cstdio>
#include <string>

#include "base/host.h"
#include "base/text_format.h"

namespace tarnwick {

namespace {

void logFound(const RegistrationReport& report, std::string_view name, int slot) {
    if (report.log != nullptr) {
        std::string line(name);
        line += std::to_string(slot);
        line += " found!";
        report.log->log(line);
    }
}

bool inRange(StreamCode code, int first, int last) {
    return code >= first && code <= last;
}

}  // namespace

void StreamTable::clearFrameCounts() {
    FrameCounts = {};
    splitStartCodes = {};
    startCodeCarry = {};
}

FrameCount StreamTable::exactFrameCount(int slot) const {
    const auto index = static_cast<std::size_t>(slot);
    return FrameCounts[index] + splitStartCodes[index];
}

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
    return registerVideo(slot, code, "MPEG-2 video stream ", report);
}

bool StreamTable::registerH264Video(int slot, StreamCode code, const RegistrationReport& report) {
    return registerVideo(slot, code, "H.264 video stream ", report);
}

bool StreamTable::registerVc1Video(int slot, StreamCode code, const RegistrationReport& report) {
    return registerVideo(slot, code, "VC-1 video stream ", report);
}

bool StreamTable::registerAudio(AudioCoding coding, int slot, StreamCode code,
                                const RegistrationReport& report) {
    if (!claim(StreamKind::Audio, slot, code)) {
        return false;
    }
    std::string_view name;
    switch (coding) {
        case AudioCoding::DolbyDigital:
            name = "DD audio stream ";
            break;
        case AudioCoding::DolbyDigitalPlus:
            name = "DD+ audio stream ";
            break;
        case AudioCoding::DtsHd:
            name = "DTS HD audio stream ";
            break;
        case AudioCoding::Lpcm:
            name = "LPCM audio stream ";
            break;
        case AudioCoding::Mlp:
            name = "MLP audio stream ";
            break;
    }
    logFound(report, name, slot);
    return true;
}

bool StreamTable::registerSubpicture(int slot, StreamCode code, std::uint32_t currentPts,
                                     const RegistrationReport& report) {
    if (!claim(StreamKind::Subpicture, slot, code)) {
        return false;
    }
    logFound(report, "Subpicture stream ", slot);
    subpictureFirstPts[slot] = currentPts;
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
    using namespace stream_id;
    using namespace stream_id_extension;
    if (code == kNoStream)
        return "No video stream";
    if (inRange(code, kVc1Video0, kVc1Video1))
        return "VC-1.stream";
    if (inRange(code, kMpeg2Video0, kMpeg2Video1))
        return "MPEG-2.stream";
    if (inRange(code, kH264Video0, kH264Video1))
        return "H.264.stream";
    return {};
}

std::string_view AudioStreamName(StreamCode code) {
    using namespace substream_id;
    if (code == kNoStream)
        return "No audio stream";
    if (inRange(code, kDolbyDigitalFirst, kDolbyDigitalLast))
        return "DD.stream";
    if (inRange(code, kDtsHdFirst, kDtsHdLast))
        return "DTSHD.stream";
    if (inRange(code, kLpcmFirst, kLpcmLast))
        return "LPCM.stream";
    if (inRange(code, kMlpFirst, kMlpLast))
        return "MLP.stream";
    if (inRange(code, kDolbyDigitalPlusFirst, kDolbyDigitalPlusLast))
        return "DD+.stream";
    return {};
}

// Only the first sixteen ids of each subpicture kind have a name: the others
// fall on slots 16-31, which have no check box.
std::string_view SubpictureStreamName(StreamCode code) {
    using namespace substream_id;
    if (code == kNoStream)
        return "No subpicture stream";
    if (inRange(code, kSubpictureFirst, kSubpictureFirst + 0x0F))
        return "Subpicture";
    if (inRange(code, kExtSubpictureFirst, kExtSubpictureFirst + 0x0F))
        return "Ext.Subpicture";
    return {};
}

std::string streamCaption(StreamKind kind, StreamCode code, int slot) {
    std::string_view name;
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
    std::snprintf(suffix, sizeof suffix, ".%0*d", digits, slot);
    return std::string(name) + suffix;
}

}  // namespace tarnwick
