#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/codec_tables.h"
#include "playlist/playlist_time.h"
#include "ps/stream_code.h"

namespace tarnwick {

// The playlist as plain data, read with an XML parser: its titles with their
// clips, tracks, languages and chapters. Values that make no sense are left
// out and noted (see PlaylistNote) rather than guessed.

enum class TrackKind { Video, Audio, Subtitle };

// Playlists number tracks and streams from 1 to 16.
inline constexpr int kPlaylistTracks = 16;

// One Video, Audio or Subtitle element of a clip.
struct Track {
    TrackKind kind = TrackKind::Video;
    int track = 0;         // "track": 1 to 16 for video; 0 when an audio or subtitle lacks it
    int streamNumber = 0;  // "streamNumber": 1 to 16 for audio and subtitles; 0 for video
    int mediaAttr = 0;     // "mediaAttr": the attribute item, 1 to 8
    std::string codec;     // the item's codec, audio with its channels: "DD+.6ch", "VC-1"
    std::string description;
    std::string langcode;  // the element's own "langcode" as written ("en:00"), often empty
    // "en": the element's own langcode, else the one that the title's track
    // navigation gives for this track number; empty when neither is usable.
    std::string language;
    int line = 0;  // where the element starts in the file

    // The stream slot: video track - 1, audio or subtitle streamNumber - 1.
    int slot() const;
    // The caption "Read XPL" gives the stream: "VC-1.stream.0",
    // "DD+.6ch.stream.01.en" (codec, slot with two digits, description).
    std::string label() const;

    bool operator==(const Track&) const = default;
};

// One AudioTrack or SubtitleTrack of a title's TrackNavigationList.
struct NavigationTrack {
    TrackKind kind = TrackKind::Audio;
    int track = 0;
    std::string langcode;  // as written ("en:00")
    std::string language;  // "en"; empty when the langcode is not a language
    int line = 0;

    bool operator==(const NavigationTrack&) const = default;
};

// One PrimaryAudioVideoClip: the part of a title that one EVO file plays.
struct Clip {
    std::string src;      // as written: "file:///dvddisc/HVDVD_TS/FEATURE_1.MAP"
    std::string evoName;  // the EVO file it plays: "FEATURE_1.EVO"; empty when src names no .MAP
    PlaylistTime titleTimeBegin;
    PlaylistTime titleTimeEnd;
    std::optional<PlaylistTime> clipTimeBegin;  // when the clip carries one
    std::vector<Track> tracks;                  // in file order
    int line = 0;

    // evoName without ".EVO": "FEATURE_1".
    std::string evoBase() const;

    bool operator==(const Clip&) const = default;
};

struct Chapter {
    PlaylistTime titleTimeBegin;
    std::string displayName;
    int line = 0;

    bool operator==(const Chapter&) const = default;
};

struct Title {
    // Its "titleNumber" when it carries a usable one, else its place among
    // the titles of the title set, counted from 1.
    int number = 0;
    std::string id;
    std::string displayName;
    PlaylistTime titleDuration;
    std::vector<Clip> clips;  // in file order
    std::vector<NavigationTrack> navigation;
    std::vector<Chapter> chapters;
    int line = 0;

    bool operator==(const Title&) const = default;
};

// A value the reader could not use, and what it did instead.
struct PlaylistNote {
    int line = 0;
    std::string text;  // e.g. "Audio: streamNumber \"17\" is not 1 to 16; the track is skipped"

    bool operator==(const PlaylistNote&) const = default;
};

struct Playlist {
    std::string displayName;
    std::string timeBase;                // the title set's "timeBase" as written; empty when absent
    std::optional<int> framesPerSecond;  // what it names (60 when absent); nullopt when unusable
    // The title set's "defaultLanguage" as a language ("en"); empty when
    // absent or no language.
    std::string defaultLanguage;
    // Codec names by attribute item; an audio entry carries its channels
    // ("DD+.6ch"). Entries without an item stay empty.
    CodecTables codecs;
    std::vector<Title> titles;  // in file order
    std::vector<PlaylistNote> notes;

    bool operator==(const Playlist&) const = default;
};

// The first title with a clip that plays `evoBase` ("FEATURE_1"; letter case
// aside). Pass the source file's own name without ".EVO": the name that the
// continuation into a feature's second file gives ("FEATURE_1_2") is no
// clip's. nullptr when no title plays it.
const Title* titleForEvo(const Playlist& playlist, std::string_view evoBase);

// The first title with that number; nullptr when there is none.
const Title* titleByNumber(const Playlist& playlist, int number);

// The EVO files the title plays, in its clips' order ("FEATURE_1.EVO",
// "FEATURE_2.EVO"); clips that name none are left out.
std::vector<std::string> clipFiles(const Title& title);

// The title's streams as "Read XPL" lists them: every clip repeats the tracks,
// so only the first element of each kind and slot counts; in file order.
std::vector<Track> listedTracks(const Title& title);

// The kind of slot that plays a kind of track, and back.
StreamKind streamKindOf(TrackKind kind);
TrackKind trackKindOf(StreamKind kind);

// The track of the list that the stream in a slot plays, if it lists one.
const Track* listedTrack(const std::vector<Track>& tracks, StreamKind kind, int slot);

// "en" for "en:00", "EN" or " en "; empty when the code does not begin with
// a language of 2 or 3 ASCII letters.
std::string languageOf(std::string_view langcode);

}  // namespace tarnwick
