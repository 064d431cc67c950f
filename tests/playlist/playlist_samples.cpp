#include "tests/playlist/playlist_samples.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tarnwick::test {

namespace {

std::string chapterList() {
    std::string text = "      <ChapterList>\n";
    for (int n = 0; n < 20; ++n) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "        <Chapter titleTimeBegin=\"%02d:%02d:00:00\" "
                      "displayName=\"Chapter %d\"/>\n",
                      n * 5 / 60, n * 5 % 60, n + 1);
        text += line;
    }
    return text + "      </ChapterList>\n";
}

std::string featureClip(const std::string& map, const std::string& begin, const std::string& end) {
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

std::string harbourPlaylist() {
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

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tarnwick::test
