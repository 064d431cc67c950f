/*
 * Answers questions about a parsed playlist: which title plays a given EVO file or has a given
 * number, which clip files a title has, and the first track in each slot. It also normalises
 * language codes and maps track kinds to stream kinds and back. Track::slot gives the zero-based
 * slot that listedTracks and listedTrack use to match tracks.
 */
#include "playlist/playlist_model.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tarnwick {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool equalFolded(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

constexpr std::string_view kEvoExtension = ".EVO";

}  // namespace

int Track::slot() const {
    // Video counts by track and the other kinds by streamNumber, both from 1, so 1 gives slot 0; a
    // 0 gives -1, which listedTracks passes over.
    return (kind == TrackKind::Video ? track : streamNumber) - 1;
}

std::string Track::label() const {
    if (kind == TrackKind::Video) {
        return codec + ".stream." + std::to_string(slot());
    }
    char number[16];
    // Example: codec "AC3", slot 2 and description "eng" give "AC3.stream.02.eng"; video gives
    // "VC1.stream.0" with no padding or description.
    std::snprintf(number, sizeof number, "%02d", slot());
    return codec + ".stream." + number + "." + description;
}

std::string Clip::evoBase() const {
    // The last four characters are removed whatever they are, so "FEATURE_1.EVO" gives "FEATURE_1"
    // and a name of four characters or fewer gives "".
    return evoName.substr(0, evoName.size() - std::min(evoName.size(), kEvoExtension.size()));
}

const Title* titleForEvo(const Playlist& playlist, std::string_view evoBase) {
    // An empty base would match clips whose names are four characters or shorter, so it finds
    // nothing instead.
    if (evoBase.empty()) {
        return nullptr;
    }
    for (const Title& title : playlist.titles) {
        for (const Clip& clip : title.clips) {
            // Names are compared with ASCII case folded, and the first title in playlist order
            // that has a matching clip wins.
            if (!clip.evoName.empty() && equalFolded(clip.evoBase(), evoBase)) {
                return &title;
            }
        }
    }
    return nullptr;
}

const Title* titleByNumber(const Playlist& playlist, int number) {
    for (const Title& title : playlist.titles) {
        if (title.number == number) {
            return &title;
        }
    }
    return nullptr;
}

std::vector<std::string> clipFiles(const Title& title) {
    std::vector<std::string> files;
    for (const Clip& clip : title.clips) {
        if (!clip.evoName.empty()) {
            files.push_back(clip.evoName);
        }
    }
    return files;
}

std::vector<Track> listedTracks(const Title& title) {
    // Seen slots per kind.
    std::array<std::array<bool, kPlaylistTracks>, 3> seen{};
    std::vector<Track> tracks;
    for (const Clip& clip : title.clips) {
        for (const Track& track : clip.tracks) {
            const int slot = track.slot();
            if (slot < 0 || slot >= kPlaylistTracks) {
                continue;
            }
            bool& mark = seen[static_cast<std::size_t>(track.kind)][static_cast<std::size_t>(slot)];
            if (!mark) {
                mark = true;
                tracks.push_back(track);
            }
        }
    }
    return tracks;
}

std::string languageOf(std::string_view langcode) {
    // Example: " EN:US" is cut to " EN", trimmed to "EN" and lowered to "en"; "english" and "e1"
    // both give "".
    langcode = langcode.substr(0, langcode.find(':'));
    while (!langcode.empty() && langcode.front() == ' ') {
        langcode.remove_prefix(1);
    }
    while (!langcode.empty() && langcode.back() == ' ') {
        langcode.remove_suffix(1);
    }
    if (langcode.size() < 2 || langcode.size() > 3 ||
        !std::all_of(langcode.begin(), langcode.end(), isLetter)) {
        return {};
    }
    std::string language(langcode);
    std::transform(language.begin(), language.end(), language.begin(), lower);
    return language;
}

StreamKind streamKindOf(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video:
            return StreamKind::Video;
        case TrackKind::Audio:
            return StreamKind::Audio;
        // Any kind other than Video and Audio counts as a subpicture.
        default:
            return StreamKind::Subpicture;
    }
}

TrackKind trackKindOf(StreamKind kind) {
    switch (kind) {
        case StreamKind::Video:
            return TrackKind::Video;
        case StreamKind::Audio:
            return TrackKind::Audio;
        // Any kind other than Video and Audio becomes a subtitle track.
        default:
            return TrackKind::Subtitle;
    }
}

const Track* listedTrack(const std::vector<Track>& tracks, StreamKind kind, int slot) {
    for (const Track& track : tracks) {
        // The first match is returned; in the output of listedTracks each kind and slot appears at
        // most once.
        if (track.kind == trackKindOf(kind) && track.slot() == slot) {
            return &track;
        }
    }
    return nullptr;
}

}  // namespace tarnwick
