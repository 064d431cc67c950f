// The mkvmerge job and the chapter file over any playlist: the input's bytes,
// cut at every 0x00, fill the names, languages, times and labels of a
// playlist that is otherwise well-formed (so that random input gets past the
// XML parser), or stand as the whole playlist when they begin with '<'. Every
// title becomes a job. Whatever a disc holds, the job's arguments must be
// UTF-8 without control characters (the JSON serializer refuses anything
// else), the chapter file well-formed UTF-8 XML, and only the product's own
// errors may end it.

#include <pugixml.hpp>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/utf8_text.h"
#include "mux/chapter_xml.h"
#include "mux/mkvmerge_job.h"
#include "playlist/playlist_reader.h"

namespace {

using namespace tarnwick;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool hasControl(std::string_view text) {
    for (std::size_t n = 0; n < text.size(); ++n) {
        const auto byte = static_cast<unsigned char>(text[n]);
        if (byte < 0x20 || byte == 0x7F ||
            (byte == 0xC2 && n + 1 < text.size() &&
             static_cast<unsigned char>(text[n + 1]) < 0xA0)) {
            return true;
        }
    }
    return false;
}

std::string playlistFrom(const std::vector<std::string>& parts) {
    auto part = [&parts](std::size_t n) { return n < parts.size() ? parts[n] : std::string(); };
    return "<?xml version=\"1.0\"?>\n<Playlist>\n<MediaAttributeList>\n"
           "<VideoAttributeItem index=\"1\" codec=\"" +
           part(0) +
           "\"/>\n"
           "<AudioAttributeItem index=\"1\" codec=\"DD+\" channels=\"" +
           part(1) +
           "\"/>\n"
           "<SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
           "</MediaAttributeList>\n"
           "<TitleSet timeBase=\"" +
           part(2) + "\" defaultLanguage=\"" + part(3) +
           "\">\n"
           "<Title titleNumber=\"1\" displayName=\"" +
           part(4) +
           "\">\n"
           "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/" +
           part(5) +
           ".MAP\">\n"
           "<Video track=\"1\" mediaAttr=\"1\"/>\n"
           "<Audio track=\"" +
           part(6) + "\" streamNumber=\"1\" mediaAttr=\"1\" description=\"" + part(7) +
           "\" langcode=\"" + part(8) +
           "\"/>\n"
           "<Audio track=\"1\" streamNumber=\"2\" mediaAttr=\"1\" description=\"" +
           part(9) +
           "\"/>\n"
           "<Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" langcode=\"" +
           part(10) + "\" description=\"" + part(11) +
           "\"/>\n"
           "</PrimaryAudioVideoClip>\n<ChapterList>\n"
           "<Chapter titleTimeBegin=\"" +
           part(12) + "\" displayName=\"" + part(13) +
           "\"/>\n"
           "<Chapter titleTimeBegin=\"00:00:01:00\" displayName=\"" +
           part(14) +
           "\"/>\n"
           "</ChapterList>\n</Title>\n</TitleSet>\n</Playlist>\n";
}

MuxInputKind kindOf(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video:
            return MuxInputKind::H264Video;
        case TrackKind::Audio:
            return MuxInputKind::Eac3Audio;
        case TrackKind::Subtitle:
            break;
    }
    return MuxInputKind::PgsSubtitles;
}

void checkJob(const MkvmergeJob& job) {
    MkvmergeArguments arguments;
    try {
        arguments = mkvmergeArguments(job);
    } catch (const CommandError&) {
        return;
    }
    // Paths may hold what a file name may; the names and languages from the
    // disc are text.
    const std::vector<std::string>& args = arguments.arguments;
    for (std::size_t n = 0; n < args.size(); ++n) {
        require(isUtf8(args[n]));
        if (n > 0 && (args[n - 1] == "--title" || args[n - 1] == "--track-name" ||
                      args[n - 1] == "--language")) {
            require(!hasControl(args[n]));
        }
    }
    // The strict serializer: it throws on a text that is no UTF-8.
    const std::string text = nlohmann::json(arguments.arguments).dump(2);
    require(!text.empty());
    for (const std::string& note : arguments.notes) {
        require(isUtf8(note) && !hasControl(note));
    }

    const std::string xml = chapterXml(job.chapters, job.chapterLanguage);
    require(isUtf8(xml));
    pugi::xml_document document;
    require(document.load_string(xml.c_str()).status == pugi::status_ok);
    require(document.select_nodes("//ChapterAtom").size() == job.chapters.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts(1);
    for (const char c : input) {
        if (c == '\0') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    const std::string text = !input.empty() && input[0] == '<' ? input : playlistFrom(parts);
    Playlist playlist;
    try {
        playlist = parsePlaylist(text, "fuzz.xpl");
    } catch (const CommandError&) {
        return 0;
    }
    for (const Title& title : playlist.titles) {
        MkvmergeJob job;
        job.prefix = "out/FEATURE_1";
        job.title = title.displayName;
        job.chapters = titleChapters(title).marks;
        job.chapterLanguage = playlist.defaultLanguage;
        std::int32_t delay = size > 0 ? static_cast<std::int8_t>(data[0]) * 1000 : 0;
        for (const Track& track : listedTracks(title)) {
            MuxInput input;
            input.path = "out/FEATURE_1." + track.label() + ".x";
            input.kind = kindOf(track.kind);
            input.language = track.language.empty() ? track.langcode : track.language;
            input.name = track.description.empty() ? track.label() : track.description;
            input.delayTicks = delay;
            input.preferredDefault = track.track == 1;
            delay = -delay / 2;
            job.inputs.push_back(input);
        }
        checkJob(job);
        require(!hasControl(cleanText(title.displayName)) && isUtf8(cleanText(title.displayName)));
    }
    return 0;
}
