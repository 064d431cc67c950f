// The playlist model over any bytes: read as they are, and read as a playlist
// that the bytes assemble from the elements and odd values of real ones, so
// that random input gets past the XML parser. Only the reader's own errors
// may end it, and what it keeps must hold to the model's ranges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "playlist/playlist_reader.h"

namespace {

using tarnwick::Playlist;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void exercise(std::string_view text) {
    Playlist playlist;
    try {
        playlist = tarnwick::parsePlaylist(text, "fuzz.xpl");
    } catch (const tarnwick::CommandError&) {
        return;
    }
    tarnwick::titleForEvo(playlist, "FEATURE_1");
    tarnwick::titleByNumber(playlist, 1);
    for (const tarnwick::Title& title : playlist.titles) {
        require(title.number >= 1);
        for (const std::string& file : tarnwick::clipFiles(title)) {
            require(file.size() > 4 && file.ends_with(".EVO"));
            require(tarnwick::titleForEvo(playlist, file.substr(0, file.size() - 4)) != nullptr);
        }
        for (const tarnwick::Track& track : tarnwick::listedTracks(title)) {
            require(track.slot() >= 0 && track.slot() < tarnwick::kPlaylistTracks);
            require(tarnwick::isAttributeItem(track.mediaAttr));
            require(track.language.size() != 1 && track.language.size() <= 3);
            track.label();
        }
        for (const tarnwick::Chapter& chapter : title.chapters) {
            require(!chapter.titleTimeBegin.ms || *chapter.titleTimeBegin.ms >= 0);
        }
    }
}

// Pieces of playlists; each input byte picks one. An element with a name
// stays open until a "close" piece or the end, so the text is well-formed
// XML however the pieces fall.
struct Piece {
    std::string_view text;
    std::string_view opens;  // the element it leaves open, if any
};

constexpr Piece kClose{"", ""};
constexpr Piece kTitleSet{"<TitleSet timeBase=\"60fps\">", "TitleSet"};
constexpr Piece kTitle{"<Title titleNumber=\"1\">", "Title"};
constexpr Piece kClip{
    "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\" "
    "titleTimeBegin=\"00:00:00:59\">",
    "PrimaryAudioVideoClip"};

constexpr Piece kPieces[] = {
    kClose,
    kClose,
    kTitleSet,
    {"<TitleSet timeBase=\"24fps\">", "TitleSet"},
    {"<TitleSet timeBase=\"0fps\">", "TitleSet"},
    {"<TitleSet>", "TitleSet"},
    kTitle,
    {"<Title titleNumber=\"-3\" titleDuration=\"99:99:99:99\">", "Title"},
    {"<Title>", "Title"},
    kClip,
    {"<PrimaryAudioVideoClip src=\".MAP\" clipTimeBegin=\"1:2:3:4\">", "PrimaryAudioVideoClip"},
    {"<PrimaryAudioVideoClip src=\"\\FEATURE_1.map\">", "PrimaryAudioVideoClip"},
    {"<Video track=\"1\" mediaAttr=\"1\"/>", ""},
    {"<Video track=\"17\" mediaAttr=\"1\"/>", ""},
    {"<Audio track=\"2\" streamNumber=\"2\" mediaAttr=\"2\" description=\"en\"/>", ""},
    {"<Audio streamNumber=\"$10\" mediaAttr=\"8\" langcode=\"en:00\"/>", ""},
    {"<Audio streamNumber=\"-2147483648\" mediaAttr=\"1\"/>", ""},
    {"<Subtitle track=\"1\" streamNumber=\"16\" mediaAttr=\"1\" langcode=\"x\"/>", ""},
    {"<TrackNavigationList>", "TrackNavigationList"},
    {"<AudioTrack track=\"2\" langcode=\"fr:00\"/>", ""},
    {"<SubtitleTrack track=\"1\" langcode=\"deu\"/>", ""},
    {"<ChapterList>", "ChapterList"},
    {"<Chapter titleTimeBegin=\"00:00:01:00\" displayName=\"A\"/>", ""},
    {"<Chapter titleTimeBegin=\"00:00:00:999\"/>", ""},
    {"<MediaAttributeList>", "MediaAttributeList"},
    {"<AudioAttributeItem index=\"2\" codec=\"DD+\" channels=\"6\"/>", ""},
    {"<VideoAttributeItem index=\"1\" codec=\"VC-1\"/>", ""},
    {"<SubpictureAttributeItem index=\"0x1\" codec=\"2bitRLE\"/>", ""},
    {"<hd:Title xmlns:hd=\"x\">", "hd:Title"},
    {"<!-- -->", ""},
    {"&amp;", ""},
    {"\n", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    exercise(std::string_view(reinterpret_cast<const char*>(data), size));
    // The first byte says how deep the pieces start: in the playlist, its
    // title set, a title or a clip.
    std::string assembled =
        "<Playlist><MediaAttributeList><AudioAttributeItem index=\"1\" codec=\"DD+\"/>"
        "</MediaAttributeList>";
    std::vector<std::string_view> open;
    const Piece kDepths[] = {kTitleSet, kTitle, kClip};
    for (std::size_t level = 0; size > 0 && level < data[0] % 4u; ++level) {
        assembled += kDepths[level].text;
        open.push_back(kDepths[level].opens);
    }
    for (std::size_t i = 1; i < size; ++i) {
        const Piece& piece = kPieces[data[i] % std::size(kPieces)];
        if (piece.text.empty()) {
            if (!open.empty()) {
                assembled += "</" + std::string(open.back()) + ">";
                open.pop_back();
            }
            continue;
        }
        assembled += piece.text;
        if (!piece.opens.empty()) {
            open.push_back(piece.opens);
        }
    }
    for (auto name = open.rbegin(); name != open.rend(); ++name) {
        assembled += "</" + std::string(*name) + ">";
    }
    exercise(assembled + "</Playlist>");
    return 0;
}
