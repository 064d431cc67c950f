/*
 * Builds the sample playlist documents that the Read XPL tests feed to the command, and writes
 * them to disk. Each builder returns the whole XML text as one string, put together from literal
 * lines and small helpers that repeat the clip and chapter blocks. Because the layout is fixed,
 * tests can compare tag counts, stream labels and chapter lines against exact numbers.
 * harbourPlaylist writes every title as a Title element and splits one attribute item over several
 * lines. tidewaterPlaylist takes an optional timeBase and adds a FirstPlayTitle and
 * TrackNavigationLists. writeText stores a string byte for byte and throws when the file cannot be
 * written.
 */
#include "tests/playlist/playlist_samples.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tarnwick::test {

namespace {

// Produces a ChapterList of twenty chapters five minutes apart, each indented eight spaces to sit
// inside a title. The start time splits n*5 minutes into hours and minutes. For example, n = 13
// gives 65 minutes, so 01:05:00:00 and the name Chapter 14; n = 19 gives 01:35:00:00 as Chapter
// 20. The block is 22 lines: the start tag, twenty chapters and the end tag.
std::string chapterList() {
    std::string text = "      <ChapterList>\n";
    for (int n = 0; n < 20; ++n) {
        // The longest chapter line is under eighty characters, so 120 bytes leave snprintf room to
        // spare.
        char line[120];
        std::snprintf(line, sizeof line,
                      "        <Chapter titleTimeBegin=\"%02d:%02d:00:00\" "
                      "displayName=\"Chapter %d\"/>\n",
                      n * 5 / 60, n * 5 % 60, n + 1);
        text += line;
    }
    return text + "      </ChapterList>\n";
}

// Returns one primary clip of the main feature for the given map file and title times, 11 lines in
// all: the clip tag, one video track, five audio tracks, three subtitles and the end tag. Audio
// track 5 uses stream number 6, so stream 5 is never listed, and its slot stays disabled in the
// tests.
std::string featureClip(const std::string& map, const std::string& begin, const std::string& end) {
    // Each mediaAttr is an index into the MediaAttributeList of harbourPlaylist. For example,
    // audio track 4 with mediaAttr 2 takes the two-channel DD+ item, and track 5 with mediaAttr 4
    // takes the MLP item.
    return "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/" + map +
           "\" titleTimeBegin=\"" + begin + "\" titleTimeEnd=\"" + end +
           "\" dataSource=\"Disc\">\n"
           "        <Video track=\"1\" mediaAttr=\"1\"/>\n"
           "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
           "        <Audio track=\"2\" streamNumber=\"2\" mediaAttr=\"3\" description=\"en\"/>\n"
           "        <Audio track=\"3\" streamNumber=\"3\" mediaAttr=\"1\" description=\"fr\"/>\n"
           "        <Audio track=\"4\" streamNumber=\"4\" mediaAttr=\"2\" "
           "description=\"Director Commentary\"/>\n"
           "        <Audio track=\"5\" streamNumber=\"6\" mediaAttr=\"4\" description=\"de\"/>\n"
           "        <Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
           "        <Subtitle track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" description=\"fr\"/>\n"
           "        <Subtitle track=\"3\" streamNumber=\"3\" mediaAttr=\"2\" description=\"es\"/>\n"
           "      </PrimaryAudioVideoClip>\n";
}

}  // namespace

// Returns the harbour sample: a FirstPlay warning title, the main feature and an extras title, all
// as Title elements in one TitleSet. The main title spans 46 tags (start tag, two 11-line clips,
// the 22-line chapter list, end tag) and the extras title 10, the counts the tests expect.
std::string harbourPlaylist() {
    // The fourth audio item is spread over three lines with CRLF endings and tabs, and has no
    // sampleFrequency. The tests expect it to be read as one item giving MLP.8ch, and the 81-tag
    // count of this whole document counts it once.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Harbour Lights, disc 1 -->\n"
           "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" "
           "majorVersion=\"1\" minorVersion=\"0\" displayName=\"HARBOUR LIGHTS\">\n"
           "  <Configuration>\n"
           "    <StreamingBuffer size=\"0\"/>\n"
           "  </Configuration>\n"
           "  <MediaAttributeList>\n"
           "    <VideoAttributeItem index=\"1\" codec=\"VC-1\" sampleAspectRatio=\"16:9\" "
           "horizontalResolution=\"1920\" verticalResolution=\"1080\"/>\n"
           "    <VideoAttributeItem index=\"2\" codec=\"MPEG-2\" sampleAspectRatio=\"16:9\"/>\n"
           "    <AudioAttributeItem index=\"1\" codec=\"DD+\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"2\" codec=\"DD+\" sampleFrequency=\"48\" "
           "channels=\"2\"/>\n"
           "    <AudioAttributeItem index=\"3\" codec=\"DTS-HD\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"4\"\r\n"
           "\t\tcodec=\"MLP\"\r\n"
           "\t\tchannels=\"8\"/>\n"
           "    <SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
           "    <SubpictureAttributeItem index=\"2\" codec=\"8bitRLE\"/>\n"
           "  </MediaAttributeList>\n"
           "  <TitleSet>\n"
           "    <Title id=\"FirstPlay\" displayName=\"Warning\" titleDuration=\"00:00:10:00\" "
           "titleNumber=\"1\">\n"
           "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/WARNING.MAP\" "
           "titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"00:00:10:00\">\n"
           "        <Video track=\"1\" mediaAttr=\"2\"/>\n"
           "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"2\" description=\"en\"/>\n"
           "      </PrimaryAudioVideoClip>\n"
           "    </Title>\n"
           "    <Title id=\"Main\" displayName=\"Harbour Lights\" titleDuration=\"01:52:07:12\" "
           "titleNumber=\"2\">\n" +
           featureClip("FEATURE_1.MAP", "00:00:00:00", "00:58:00:00") +
           featureClip("FEATURE_2.MAP", "00:58:00:00", "01:52:07:12") + chapterList() +
           "    </Title>\n"
           "    <Title id=\"Extras\" displayName=\"Making Of\" titleDuration=\"00:24:00:00\" "
           "titleNumber=\"3\">\n"
           "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/EXTRAS_1.MAP\" "
           "titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"00:24:00:00\">\n"
           "        <Video track=\"1\" mediaAttr=\"2\"/>\n"
           "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"2\" description=\"en\"/>\n"
           "        <Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
           "description=\"en\"/>\n"
           "      </PrimaryAudioVideoClip>\n"
           "      <ChapterList>\n"
           "        <Chapter titleTimeBegin=\"00:00:00:00\" displayName=\"Start\"/>\n"
           "      </ChapterList>\n"
           "    </Title>\n"
           "  </TitleSet>\n"
           "</Playlist>\n";
}

// Returns the tidewater sample: an optional timeBase on the TitleSet, a FirstPlayTitle, and two
// numbered titles that each end with a TrackNavigationList. The Feature title's onEnd names the id
// of the Extras title.
std::string tidewaterPlaylist(const std::string& timeBase) {
    // An empty timeBase drops the attribute entirely instead of writing an empty value. Any other
    // value v becomes ' timeBase="v"', leading space included, so the TitleSet tag is otherwise
    // the same either way.
    const std::string timeBaseAttribute = timeBase.empty() ? "" : " timeBase=\"" + timeBase + "\"";
    // This local featureClip hides the one in the anonymous namespace. It takes the title-time
    // attributes as one ready-made string, which lets the second clip add a clipTimeBegin, and it
    // uses the map name as the clip id. It lists audio streams 1, 2 and 4 as tracks 1 to 3 and
    // subtitle streams 1 and 3 as tracks 1 and 2; only audio track 2 carries a langcode.
    auto featureClip = [](const std::string& map, const std::string& times) {
        return "      <PrimaryAudioVideoClip id=\"" + map + "\" dataSource=\"Disc\" " + times +
               " src=\"file:///dvddisc/HVDVD_TS/" + map +
               "\">\n"
               "        <Video track=\"1\" mediaAttr=\"1\"/>\n"
               "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
               "description=\"English\"/>\n"
               "        <Audio track=\"2\" streamNumber=\"2\" mediaAttr=\"2\" "
               "description=\"Francais\" langcode=\"fr:00\"/>\n"
               "        <Audio track=\"3\" streamNumber=\"4\" mediaAttr=\"3\" "
               "description=\"Commentary\"/>\n"
               "        <Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
               "description=\"Deutsch\"/>\n"
               "        <Subtitle track=\"2\" streamNumber=\"3\" mediaAttr=\"1\" "
               "description=\"Espanol\"/>\n"
               "      </PrimaryAudioVideoClip>\n";
    };
    // Builds a clip of the extras title: one video track and one English audio track on stream 1.
    // Its mediaAttr 3 is the two-channel DD+ item of this playlist.
    auto extraClip = [](const std::string& map, const std::string& begin, const std::string& end) {
        return "      <PrimaryAudioVideoClip dataSource=\"Disc\" titleTimeBegin=\"" + begin +
               "\" titleTimeEnd=\"" + end + "\" src=\"file:///dvddisc/HVDVD_TS/" + map +
               "\">\n"
               "        <Video track=\"1\" mediaAttr=\"1\"/>\n"
               "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"3\" "
               "description=\"English\"/>\n"
               "      </PrimaryAudioVideoClip>\n";
    };
    // The second feature clip starts at the title time where the first ends, 01:05:00:01. The
    // three extras clips follow one another in ten-minute steps and end at 00:30:00:00, the
    // title's duration. The TrackNavigationList writes audio track 3 as EN:01 in capitals, unlike
    // the lowercase langcodes of the others.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" "
           "majorVersion=\"1\" minorVersion=\"0\" displayName=\"TIDEWATER\">\n"
           "  <Configuration>\n"
           "    <StreamingBuffer size=\"0\"/>\n"
           "    <Aperture size=\"1920x1080\"/>\n"
           "  </Configuration>\n"
           "  <MediaAttributeList>\n"
           "    <VideoAttributeItem index=\"1\" codec=\"VC-1\" sampleAspectRatio=\"16:9\" "
           "horizontalResolution=\"1920\" verticalResolution=\"1080\"/>\n"
           "    <AudioAttributeItem index=\"1\" codec=\"DD+\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"2\" codec=\"DTS-HD\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"3\" codec=\"DD+\" sampleFrequency=\"48\" "
           "channels=\"2\"/>\n"
           "    <SubpictureAttributeItem index=\"1\" codec=\"8bitRLE\"/>\n"
           "  </MediaAttributeList>\n"
           "  <TitleSet" +
           timeBaseAttribute +
           " defaultLanguage=\"en\">\n"
           "    <FirstPlayTitle titleDuration=\"00:00:05:00\">\n"
           "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/LOGO.MAP\" "
           "titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"00:00:05:00\"/>\n"
           "    </FirstPlayTitle>\n"
           "    <Title id=\"Feature\" titleNumber=\"1\" displayName=\"Tidewater\" "
           "titleDuration=\"02:11:40:20\" onEnd=\"Extras\">\n" +
           featureClip("FEATURE_1.MAP",
                       "titleTimeBegin=\"00:00:00:00\" "
                       "titleTimeEnd=\"01:05:00:01\"") +
           featureClip("FEATURE_2.MAP",
                       "titleTimeBegin=\"01:05:00:01\" "
                       "titleTimeEnd=\"02:11:40:20\" "
                       "clipTimeBegin=\"00:00:00:12\"") +
           "      <TrackNavigationList>\n"
           "        <VideoTrack track=\"1\"/>\n"
           "        <AudioTrack track=\"1\" langcode=\"en:00\" selectable=\"true\"/>\n"
           "        <AudioTrack track=\"2\" langcode=\"fr:00\" selectable=\"true\"/>\n"
           "        <AudioTrack track=\"3\" langcode=\"EN:01\" selectable=\"true\"/>\n"
           "        <SubtitleTrack track=\"1\" langcode=\"de:00\" selectable=\"true\"/>\n"
           "        <SubtitleTrack track=\"2\" langcode=\"es:00\" selectable=\"true\"/>\n"
           "      </TrackNavigationList>\n"
           "      <ChapterList>\n"
           "        <Chapter titleTimeBegin=\"00:00:00:00\" displayName=\"Low Water\"/>\n"
           "        <Chapter titleTimeBegin=\"00:12:34:12\" displayName=\"The Quay\"/>\n"
           "        <Chapter titleTimeBegin=\"01:05:00:01\" displayName=\"Turning Tide\"/>\n"
           "        <Chapter titleTimeBegin=\"02:00:00:23\" displayName=\"High Water\"/>\n"
           "      </ChapterList>\n"
           "    </Title>\n"
           "    <Title id=\"Extras\" titleNumber=\"2\" displayName=\"Harbour Crossings\" "
           "titleDuration=\"00:30:00:00\">\n" +
           extraClip("INTERVIEW.MAP", "00:00:00:00", "00:10:00:00") +
           extraClip("BTS_1.MAP", "00:10:00:00", "00:20:00:00") +
           extraClip("BTS_2.MAP", "00:20:00:00", "00:30:00:00") +
           "      <TrackNavigationList>\n"
           "        <AudioTrack track=\"1\" langcode=\"en:00\"/>\n"
           "      </TrackNavigationList>\n"
           "    </Title>\n"
           "  </TitleSet>\n"
           "</Playlist>\n";
}

// Writes in binary mode so the CRLF and LF endings of the samples reach the file unchanged on
// every platform, and truncates any earlier content. The stream state is checked only after close,
// so a failed open, write or flush all end in the same runtime_error naming the path.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tarnwick::test
