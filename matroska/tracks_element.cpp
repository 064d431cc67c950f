/*
 * Builds the Tracks element from the caller's track descriptions. checkTrack tests one description
 * and throws std::invalid_argument naming the track; tracksElement then writes one TrackEntry per
 * track, each assembled by trackEntry with optional Video and Audio sub-masters. trackKind maps a
 * codec ID's prefix to its TrackType value and serves both the check and the writing.
 * tracksElement checks nothing itself, so each track should pass checkTrack first; a codec ID with
 * an unknown prefix would still make trackKind throw while writing.
 */
#include "matroska/tracks_element.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/utf8_text.h"
#include "matroska/element_ids.h"
#include "matroska/language_codes.h"

namespace tarnwick::matroska {
namespace {

// Every refusal names the track by number and codec ID, as in "Matroska track 2 (A_AC3): a
// negative default duration".
[[noreturn]] void refuse(const TrackSettings& track, const std::string& why) {
    throw std::invalid_argument("Matroska track " + std::to_string(track.number) + " (" +
                                track.codecId + "): " + why);
}

// Accepts bytes 0x21 to 0x7E only, so a blank or a control character fails, and so does any byte
// at 0x80 or above, whether char is signed or not.
bool isPrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// The display sizes are written only when set, so a track shown as it is coded carries just
// PixelWidth and PixelHeight.
EbmlBuffer videoFields(const VideoSettings& video) {
    EbmlBuffer fields;
    fields.putUnsigned(kPixelWidth, video.pixelWidth);
    fields.putUnsigned(kPixelHeight, video.pixelHeight);
    if (video.displayWidth) {
        fields.putUnsigned(kDisplayWidth, *video.displayWidth);
    }
    if (video.displayHeight) {
        fields.putUnsigned(kDisplayHeight, *video.displayHeight);
    }
    return fields;
}

EbmlBuffer audioFields(const AudioSettings& audio) {
    EbmlBuffer fields;
    fields.putFloat(kSamplingFrequency, audio.samplingFrequency);
    fields.putUnsigned(kChannels, audio.channels);
    // A bit depth of 0 means not stated, and then no BitDepth element is written.
    if (audio.bitDepth > 0) {
        fields.putUnsigned(kBitDepth, audio.bitDepth);
    }
    return fields;
}

EbmlBuffer trackEntry(const TrackSettings& track) {
    // The language is looked up once and written twice: as the ISO 639-2 Language and as the
    // LanguageIETF tag.
    const LanguageCodes language = languageCodes(track.language);
    EbmlBuffer fields;
    fields.putUnsigned(kTrackNumber, track.number);
    // The UID repeats the track number, which checkTrack keeps at 1 or more, so the UID is never
    // 0.
    fields.putUnsigned(kTrackUid, track.number);
    fields.putUnsigned(kTrackType, static_cast<std::uint64_t>(trackKind(track.codecId)));
    fields.putUnsigned(kFlagDefault, track.isDefault ? 1 : 0);
    fields.putUnsigned(kFlagLacing, 0);  // one frame a block
    if (track.defaultDurationNs > 0) {
        fields.putUnsigned(kDefaultDuration, static_cast<std::uint64_t>(track.defaultDurationNs));
    }
    // The test is on the cleaned name, so a name that cleans to nothing writes no Name element.
    if (const std::string name = cleanText(track.name); !name.empty()) {
        fields.putString(kName, name);
    }
    fields.putString(kLanguage, language.iso639Part2);
    fields.putString(kLanguageIetf, language.bcp47);
    fields.putString(kCodecId, track.codecId);
    if (!track.codecPrivate.empty()) {
        fields.putBinary(kCodecPrivate, track.codecPrivate);
    }
    if (track.video) {
        fields.putMaster(kVideo, videoFields(*track.video));
    }
    if (track.audio) {
        fields.putMaster(kAudio, audioFields(*track.audio));
    }
    return fields;
}

}  // namespace

TrackKind trackKind(const std::string& codecId) {
    if (codecId.starts_with("V_")) {
        return TrackKind::Video;
    }
    if (codecId.starts_with("A_")) {
        return TrackKind::Audio;
    }
    if (codecId.starts_with("S_")) {
        return TrackKind::Subtitles;
    }
    throw std::invalid_argument("Matroska codec ID \"" + codecId +
                                "\" names no video (V_), audio (A_) or subtitle (S_) track");
}

void checkTrack(const TrackSettings& track) {
    // The upper bound is kLargestSize, which the message gives as 2^56 - 2.
    if (track.number == 0 || track.number > kLargestSize) {
        refuse(track, "a track number runs from 1 to 2^56 - 2");
    }
    // Three characters at least: a two-byte prefix such as "V_" is refused here as a whole codec
    // ID.
    if (track.codecId.size() < 3 || !isPrintableAscii(track.codecId)) {
        refuse(track, "a codec ID is printable ASCII");
    }
    // An unknown prefix throws from trackKind, with a message that names the codec ID but not the
    // track number.
    const TrackKind kind = trackKind(track.codecId);
    if (track.defaultDurationNs < 0) {
        refuse(track, "a negative default duration");
    }
    // A video track needs VideoSettings, and any other kind must have none; audio is handled the
    // same way below.
    if (kind == TrackKind::Video) {
        if (!track.video || track.video->pixelWidth == 0 || track.video->pixelHeight == 0) {
            refuse(track, "a video track needs its picture's width and height");
        }
        // value_or(1) lets an absent display size pass; only one set explicitly to 0 is refused.
        if (track.video->displayWidth.value_or(1) == 0 ||
            track.video->displayHeight.value_or(1) == 0) {
            refuse(track, "a display size of 0");
        }
    } else if (track.video) {
        refuse(track, "video settings for a track that is no video");
    }
    if (kind == TrackKind::Audio) {
        // isfinite comes first because a NaN frequency makes `<= 0` false and would otherwise
        // pass; infinity is refused the same way.
        if (!track.audio || !std::isfinite(track.audio->samplingFrequency) ||
            track.audio->samplingFrequency <= 0 || track.audio->channels == 0) {
            refuse(track, "an audio track needs its sampling frequency and channels");
        }
    } else if (track.audio) {
        refuse(track, "audio settings for a track that is no audio");
    }
}

// Entries follow the span's order; an empty span gives a Tracks element with no entries.
Bytes tracksElement(std::span<const TrackSettings> tracks) {
    EbmlBuffer entries;
    for (const TrackSettings& track : tracks) {
        entries.putMaster(kTrackEntry, trackEntry(track));
    }
    EbmlBuffer element;
    element.putMaster(kTracks, entries);
    return element.bytes();
}

}  // namespace tarnwick::matroska
