/*
 * Turns playlist XML text into the plain Playlist model. readPlaylist loads the whole file through
 * the file layer and passes the bytes to parsePlaylist, which rejects UTF-16 byte order marks,
 * parses the text with pugixml as UTF-8, insists on one root element named Playlist and hands it
 * to PlaylistBuilder. The builder fills the codec tables from every MediaAttributeList first, then
 * walks only the first TitleSet into titles, clips, tracks, navigation entries and chapters. Each
 * unusable value becomes a PlaylistNote whose line comes from a LineIndex built over the same
 * text, so pugixml's byte offsets and the index agree.
 */
#include "playlist/playlist_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "playlist/attributes.h"

namespace tarnwick {

namespace {

// Drops a namespace prefix at the last colon, so "xpl:Title" gives "Title"; a name without a colon
// is returned whole.
std::string_view localName(const char* name) {
    const std::string_view whole(name);
    const std::size_t colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

// Only element nodes match, so text, comments and processing instructions never count as a named
// child, whatever their name.
bool named(const pugi::xml_node& node, std::string_view name) {
    return node.type() == pugi::node_element && localName(node.name()) == name;
}

// Line numbers of offsets into the text, counted from 1; an offset at the
// end of the text counts as its last line.
class LineIndex {
  public:
    // breaks_ holds the offset of each '\n' in ascending order, because each search starts past
    // the last one; lineAt's binary search needs that order.
    explicit LineIndex(std::string_view text) : size_(text.size()) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos;
             at = text.find('\n', at + 1)) {
            breaks_.push_back(at);
        }
    }
    int lineAt(std::ptrdiff_t offset) const {
        const std::size_t last = size_ > 0 ? size_ - 1 : 0;
        const std::size_t at =
            std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), last);
        const auto before = std::lower_bound(breaks_.begin(), breaks_.end(), at);
        return static_cast<int>(before - breaks_.begin()) + 1;
    }

  private:
    std::size_t size_;
    std::vector<std::size_t> breaks_;
};

// Passed as `high` to number() to mean no upper bound; number() then words its note as "is not 1
// or more" instead of a range.
constexpr int kNoUpperLimit = std::numeric_limits<std::int32_t>::max();

// A value as a note quotes it: in double quotes, cut short when long, so that
// a damaged file cannot fill the notes with its text.
std::string quoted(std::string_view value) {
    // A longer value keeps its first 60 bytes followed by "..." inside the quotes.
    constexpr std::size_t kShown = 60;
    if (value.size() > kShown) {
        return "\"" + std::string(value.substr(0, kShown)) + "...\"";
    }
    return "\"" + std::string(value) + "\"";
}

const char* kindName(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video:
            return "Video";
        case TrackKind::Audio:
            return "Audio";
        case TrackKind::Subtitle:
            return "Subtitle";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// Walks the parsed document into a Playlist, noting what it skips.
class PlaylistBuilder {
  public:
    // Holds the LineIndex by reference, so the index must outlive the builder; parsePlaylist keeps
    // it as a local around the temporary builder.
    explicit PlaylistBuilder(const LineIndex& lines) : lines_(lines) {}

    // Meant for one call per builder: playlist_ is moved out at the end and numbersTaken_ keeps
    // its numbers.
    Playlist build(const pugi::xml_node& root) {
        // Times read without a timeBase on the title set use this default rate; titleSet() may
        // replace it, or clear it when the time base is unusable.
        playlist_.framesPerSecond = kDefaultFramesPerSecond;
        playlist_.displayName = text(root, "displayName");
        // A separate pass ahead of the title set, so that a MediaAttributeList written after the
        // TitleSet still gives its codecs to the tracks; several lists merge into one table.
        for (const pugi::xml_node& list : root.children()) {
            if (named(list, "MediaAttributeList")) {
                mediaAttributes(list);
            }
        }
        bool titleSetSeen = false;
        // Only the first TitleSet is read, so titles and their numbers come from a single set;
        // each further one is noted and skipped.
        for (const pugi::xml_node& set : root.children()) {
            if (!named(set, "TitleSet")) {
                continue;
            }
            if (titleSetSeen) {
                note(set, "TitleSet: a second title set is ignored");
                continue;
            }
            titleSetSeen = true;
            titleSet(set);
        }
        return std::move(playlist_);
    }

  private:
    // offset_debug() is a byte offset into the parsed buffer, which matches the text LineIndex was
    // built from because the parse is forced to UTF-8.
    int lineOf(const pugi::xml_node& node) const { return lines_.lineAt(node.offset_debug()); }

    void note(const pugi::xml_node& node, std::string text) {
        playlist_.notes.push_back({lineOf(node), std::move(text)});
    }

    // The value of the attribute with that local name; nullopt when absent.
    static std::optional<std::string> attribute(const pugi::xml_node& node, std::string_view name) {
        for (const pugi::xml_attribute& a : node.attributes()) {
            if (localName(a.name()) == name) {
                return std::string(a.value());
            }
        }
        return std::nullopt;
    }

    // An absent attribute and an empty one both give "".
    static std::string text(const pugi::xml_node& node, std::string_view name) {
        return attribute(node, name).value_or(std::string());
    }

    // An integer attribute from `low` to `high`, read as "Read XPL" reads
    // numbers; nullopt otherwise, noted with what follows from it.
    std::optional<int> number(const pugi::xml_node& node, std::string_view name, int low, int high,
                              std::string_view consequence) {
        // A value that is absent, does not parse as a 32-bit integer or falls outside the range is
        // noted with the consequence. For an Audio element with streamNumber "17" and range 1 to
        // 16 the note reads: Audio: streamNumber "17" is not 1 to 16; the track is skipped.
        const std::optional<std::string> value = attribute(node, name);
        const std::optional<std::int32_t> parsed =
            value ? parseInt32(*value) : std::optional<std::int32_t>();
        if (parsed && *parsed >= low && *parsed <= high) {
            return *parsed;
        }
        std::string what = std::string(localName(node.name())) + ": ";
        if (value) {
            what += std::string(name) + " " + quoted(*value) + " is not " + std::to_string(low) +
                    (high == kNoUpperLimit ? " or more" : " to " + std::to_string(high));
        } else {
            what += "no " + std::string(name);
        }
        note(node, what + "; " + std::string(consequence));
        return std::nullopt;
    }

    PlaylistTime time(const pugi::xml_node& node, std::string_view name) {
        const std::string value = text(node, name);
        PlaylistTime result = playlistTime(value, playlist_.framesPerSecond);
        // Noted only when a non-empty text fails at a known rate; with no rate the title set has
        // already been noted once, so each time is not noted again, and an empty text stays silent
        // with no milliseconds.
        if (!value.empty() && !result.ms && playlist_.framesPerSecond) {
            note(node, std::string(localName(node.name())) + ": " + std::string(name) + " " +
                           quoted(value) + " is not a time of " +
                           std::to_string(*playlist_.framesPerSecond) +
                           " frames a second; it has no milliseconds");
        }
        return result;
    }

    std::string language(const pugi::xml_node& node, const std::string& langcode) {
        std::string result = languageOf(langcode);
        // An absent or empty langcode is silent; only a written code that names no language is
        // noted.
        if (result.empty() && !langcode.empty()) {
            note(node, std::string(localName(node.name())) + ": langcode " + quoted(langcode) +
                           " names no language; it is left out");
        }
        return result;
    }

    // Children other than the three item kinds are skipped without a note. For an audio item with
    // codec "DD+" and channels "6" the entry becomes "DD+.6ch".
    void mediaAttributes(const pugi::xml_node& list) {
        for (const pugi::xml_node& item : list.children()) {
            StreamKind kind = StreamKind::Video;
            if (named(item, "VideoAttributeItem")) {
                kind = StreamKind::Video;
            } else if (named(item, "AudioAttributeItem")) {
                kind = StreamKind::Audio;
            } else if (named(item, "SubpictureAttributeItem")) {
                kind = StreamKind::Subpicture;
            } else {
                continue;
            }
            const std::optional<int> index =
                number(item, "index", 1, kAttributeItems, "the item is skipped");
            if (!index) {
                continue;
            }
            std::string codec = text(item, "codec");
            if (kind == StreamKind::Audio) {
                const std::string channels = text(item, "channels");
                if (!channels.empty()) {
                    codec += "." + channels + "ch";
                }
            }
            // As when the tables are filled tag by tag, a later item wins.
            playlist_.codecs.entry(kind, *index) = std::move(codec);
        }
    }

    // A present but unusable timeBase clears framesPerSecond, so every time read afterwards keeps
    // its text with no milliseconds; an absent one leaves the default of 60.
    void titleSet(const pugi::xml_node& set) {
        const std::optional<std::string> timeBase = attribute(set, "timeBase");
        if (timeBase) {
            playlist_.timeBase = *timeBase;
            playlist_.framesPerSecond = parseTimeBase(*timeBase);
            if (!playlist_.framesPerSecond) {
                note(set, "TitleSet: timeBase " + quoted(*timeBase) +
                              " is not a whole number of frames a second; times have no "
                              "milliseconds");
            }
        }
        if (const std::optional<std::string> language = attribute(set, "defaultLanguage")) {
            playlist_.defaultLanguage = languageOf(*language);
            if (playlist_.defaultLanguage.empty()) {
                note(set, "TitleSet: defaultLanguage " + quoted(*language) +
                              " is not a language; chapter names have none");
            }
        }
        // place counts only Title elements, from 1, and is the number a title falls back to.
        int place = 0;
        for (const pugi::xml_node& node : set.children()) {
            if (named(node, "Title")) {
                title(node, ++place);
            }
        }
    }

    void title(const pugi::xml_node& node, int place) {
        Title t;
        t.line = lineOf(node);
        t.id = text(node, "id");
        t.displayName = text(node, "displayName");
        t.titleDuration = time(node, "titleDuration");
        // The place stands unless titleNumber is present and usable; a present but unusable one is
        // noted and the place is kept. An absent titleNumber is never noted, since number() is
        // called only when the attribute exists.
        t.number = place;
        if (attribute(node, "titleNumber")) {
            t.number = number(node, "titleNumber", 1, kNoUpperLimit,
                              "the title is numbered by its place, " + std::to_string(place))
                           .value_or(place);
        }
        // numbersTaken_ spans the whole title set: a title at place 2 without titleNumber after
        // one with titleNumber "2" keeps 2 but is noted.
        if (!numbersTaken_.insert(t.number).second) {
            note(node, "Title: number " + std::to_string(t.number) +
                           " is taken already; a look-up by number finds the first");
        }
        for (const pugi::xml_node& child : node.children()) {
            if (named(child, "PrimaryAudioVideoClip")) {
                t.clips.push_back(clip(child));
            } else if (named(child, "TrackNavigationList")) {
                navigation(child, t.navigation);
            } else if (named(child, "ChapterList")) {
                chapters(child, t.chapters);
            }
        }
        // Runs after all children, because the TrackNavigationList may follow the clips in the
        // file.
        resolveLanguages(t);
        playlist_.titles.push_back(std::move(t));
    }

    Clip clip(const pugi::xml_node& node) {
        Clip c;
        c.line = lineOf(node);
        c.src = text(node, "src");
        c.evoName = evoNameOf(c.src);
        if (c.evoName.empty()) {
            note(node, "PrimaryAudioVideoClip: src " + quoted(c.src) +
                           " names no .MAP file; the clip plays no EVO file");
        }
        c.titleTimeBegin = time(node, "titleTimeBegin");
        c.titleTimeEnd = time(node, "titleTimeEnd");
        // Only set when the attribute exists, so an absent clipTimeBegin stays nullopt rather than
        // an empty time.
        if (attribute(node, "clipTimeBegin")) {
            c.clipTimeBegin = time(node, "clipTimeBegin");
        }
        for (const pugi::xml_node& child : node.children()) {
            if (named(child, "Video")) {
                addTrack(child, TrackKind::Video, c.tracks);
            } else if (named(child, "Audio")) {
                addTrack(child, TrackKind::Audio, c.tracks);
            } else if (named(child, "Subtitle")) {
                addTrack(child, TrackKind::Subtitle, c.tracks);
            }
        }
        return c;
    }

    // ".../HVDVD_TS/FEATURE_1.MAP" plays FEATURE_1.EVO.
    static std::string evoNameOf(std::string_view src) {
        const std::size_t slash = src.find_last_of("/\\");
        const std::string_view name = slash == std::string_view::npos ? src : src.substr(slash + 1);
        constexpr std::string_view kMap = ".MAP";
        if (name.size() <= kMap.size()) {
            return {};
        }
        const std::string_view tail = name.substr(name.size() - kMap.size());
        const bool isMap = std::equal(tail.begin(), tail.end(), kMap.begin(), [](char a, char b) {
            return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
        });
        if (!isMap) {
            return {};
        }
        return std::string(name.substr(0, name.size() - kMap.size())) + ".EVO";
    }

    // The checks run in order and each failed required one returns at once, so a track skipped for
    // its streamNumber gets no note about its mediaAttr. Video needs "track"; audio and subtitles
    // need "streamNumber" and may carry "track", which when present but unusable is noted and left
    // 0, so the track keeps its place but gets no navigation language.
    void addTrack(const pugi::xml_node& node, TrackKind kind, std::vector<Track>& tracks) {
        Track t;
        t.kind = kind;
        t.line = lineOf(node);
        if (kind == TrackKind::Video) {
            const std::optional<int> track =
                number(node, "track", 1, kPlaylistTracks, "the track is skipped");
            if (!track) {
                return;
            }
            t.track = *track;
        } else {
            const std::optional<int> stream =
                number(node, "streamNumber", 1, kPlaylistTracks, "the track is skipped");
            if (!stream) {
                return;
            }
            t.streamNumber = *stream;
            if (attribute(node, "track")) {
                t.track = number(node, "track", 1, kPlaylistTracks,
                                 "the track has no navigation language")
                              .value_or(0);
            }
        }
        const std::optional<int> item =
            number(node, "mediaAttr", 1, kAttributeItems, "the track is skipped");
        if (!item) {
            return;
        }
        t.mediaAttr = *item;
        // The codec tables are complete here because build() reads every MediaAttributeList before
        // the title set; an item without a codec is noted but the track is kept.
        t.codec = playlist_.codecs.entry(streamKindOf(kind), *item);
        if (t.codec.empty()) {
            note(node, std::string(kindName(kind)) + ": mediaAttr " + std::to_string(*item) +
                           " names no attribute item with a codec; the label has none");
        }
        t.description = text(node, "description");
        t.langcode = text(node, "langcode");
        t.language = language(node, t.langcode);
        tracks.push_back(std::move(t));
    }

    void navigation(const pugi::xml_node& list, std::vector<NavigationTrack>& tracks) {
        for (const pugi::xml_node& node : list.children()) {
            NavigationTrack t;
            if (named(node, "AudioTrack")) {
                t.kind = TrackKind::Audio;
            } else if (named(node, "SubtitleTrack")) {
                t.kind = TrackKind::Subtitle;
            } else {
                continue;
            }
            // An entry is kept only with a track of 1 to 16, which resolveLanguages relies on when
            // it indexes by track number.
            const std::optional<int> track =
                number(node, "track", 1, kPlaylistTracks, "the entry is skipped");
            if (!track) {
                continue;
            }
            t.track = *track;
            t.line = lineOf(node);
            t.langcode = text(node, "langcode");
            t.language = language(node, t.langcode);
            tracks.push_back(std::move(t));
        }
    }

    void chapters(const pugi::xml_node& list, std::vector<Chapter>& chapters) {
        for (const pugi::xml_node& node : list.children()) {
            if (!named(node, "Chapter")) {
                continue;
            }
            // A chapter without titleTimeBegin is dropped, while one with an unreadable time is
            // kept, with its text and a note from time().
            if (!attribute(node, "titleTimeBegin")) {
                note(node, "Chapter: no titleTimeBegin; the chapter is skipped");
                continue;
            }
            // Aggregate order: titleTimeBegin, displayName, line.
            chapters.push_back(
                {time(node, "titleTimeBegin"), text(node, "displayName"), lineOf(node)});
        }
    }

    // A track without a usable language of its own takes the one the title's
    // navigation gives its track number: the first usable one per kind.
    static void resolveLanguages(Title& title) {
        // given is indexed by kind (Video 0, Audio 1, Subtitle 2) and track number 0 to 16.
        // Navigation entries only fill tracks 1 to 16 of Audio and Subtitle, so video tracks and
        // tracks left at 0 never find a language here.
        std::array<std::array<const std::string*, kPlaylistTracks + 1>, 3> given{};
        for (const NavigationTrack& entry : title.navigation) {
            const std::string*& language =
                given[static_cast<std::size_t>(entry.kind)][static_cast<std::size_t>(entry.track)];
            // The first entry with a usable language wins; an entry whose langcode named no
            // language does not block a later one.
            if (!language && !entry.language.empty()) {
                // Points into title.navigation, which stays unchanged while these pointers are
                // read below.
                language = &entry.language;
            }
        }
        for (Clip& clip : title.clips) {
            for (Track& track : clip.tracks) {
                const std::string* language = given[static_cast<std::size_t>(track.kind)]
                                                   [static_cast<std::size_t>(track.track)];
                // A track's own language takes priority over the navigation's.
                if (track.language.empty() && language) {
                    track.language = *language;
                }
            }
        }
    }

    const LineIndex& lines_;
    Playlist playlist_;
    // The numbers given to titles so far, for the duplicate-number note.
    std::unordered_set<int> numbersTaken_;
};

}  // namespace

Playlist parsePlaylist(std::string_view text, const std::string& name) {
    // The parse is forced to UTF-8, so a UTF-16 text, recognised by its byte order mark, is
    // refused here with a clear message instead of a parse error.
    if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")) {
        throw CommandError("Playlist \"" + name + "\" is not UTF-8 text");
    }
    pugi::xml_document document;
    // Only UTF-8 (and so ASCII) is read, so that offsets count the bytes of
    // the text; a document type is kept but never expanded.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // Built from the same bytes the parser read, so both the error offset below and every node
    // offset map to lines of this text.
    const LineIndex lines(text);
    if (!result) {
        throw CommandError("Playlist \"" + name +
                           "\" is not well-formed XML: " + result.description() + " at line " +
                           std::to_string(lines.lineAt(result.offset)));
    }
    const pugi::xml_node root = document.document_element();
    // Any further element after the root is refused; comments and processing instructions after it
    // are allowed.
    for (pugi::xml_node other = root.next_sibling(); other; other = other.next_sibling()) {
        if (other.type() == pugi::node_element) {
            throw CommandError("Playlist \"" + name +
                               "\" is not well-formed XML: a second root element at line " +
                               std::to_string(lines.lineAt(other.offset_debug())));
        }
    }
    if (!named(root, "Playlist")) {
        // The root's name is cut to 60 bytes so that a damaged file cannot fill the message.
        throw CommandError("Playlist \"" + name + "\" is not a playlist: its root element is <" +
                           std::string(localName(root.name()).substr(0, 60)) + ">");
    }
    return PlaylistBuilder(lines).build(root);
}

Playlist readPlaylist(const std::string& path, std::int64_t sizeLimit) {
    InputFile file(path);
    const std::int64_t size = file.size();
    // Checked before the buffer is allocated, so an oversized file is never read into memory.
    if (size > sizeLimit) {
        throw CommandError("Playlist \"" + path + "\" is too large: " + std::to_string(size) +
                           " bytes, at most " + std::to_string(sizeLimit) + " are read");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    // readBlock's return is added to done and the loop goes on from there, so a block shorter than
    // asked is followed by another read until size bytes are in.
    for (std::int64_t done = 0; done < size;) {
        done += readBlock(file, bytes + done, size - done);
    }
    return parsePlaylist(text, path);
}

}  // namespace tarnwick
