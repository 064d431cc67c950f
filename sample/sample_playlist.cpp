/*
 * Writes the sample disc's HD DVD playlist as XML text: media attributes, a menu title, the
 * feature title and the extended title. Times are kept as counts of half seconds and turned into
 * time codes by timeCodeOfHalves; writeClip emits one clip with its track list, and writeChapters
 * the chapter list that both feature titles share. The stream's state is checked only once, after
 * the last write.
 */
#include "sample/sample_playlist.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tarnwick::sample {

namespace {

// A time of the playlist, counted in half seconds, at its default 60 frames
// a second.
std::string timeCodeOfHalves(int halves) {
    // Frames count at 60 per second, so an odd half adds 30 frames: 17 halves gives 00:00:08:30.
    const int seconds = halves / 2;
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, halves % 2 * 30);
    return text;
}

void writeClip(std::ofstream& out, int part, int beginHalves, int endHalves, bool withSpanish) {
    // mediaAttr indexes the AudioAttributeItem list, so tracks 1 and 2 are DD+, 3 DTS-HD, 4 LPCM
    // and 5 MLP, the codec order of the five audio substreams writeFeaturePart muxes.
    out << "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_" << part
        << ".MAP\" titleTimeBegin=\"" << timeCodeOfHalves(beginHalves) << "\" titleTimeEnd=\""
        << timeCodeOfHalves(endHalves) << "\" dataSource=\"Disc\">\n"
        << "        <Video track=\"1\" mediaAttr=\"1\"/>\n"
           "        <Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
           "description=\"en\" langcode=\"en:00\"/>\n"
           "        <Audio track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" "
           "description=\"Commentary\" langcode=\"en:01\"/>\n"
           "        <Audio track=\"3\" streamNumber=\"3\" mediaAttr=\"2\" "
           "description=\"fr\" langcode=\"fr:00\"/>\n"
           "        <Audio track=\"4\" streamNumber=\"4\" mediaAttr=\"3\" "
           "description=\"de\" langcode=\"de:00\"/>\n"
           "        <Audio track=\"5\" streamNumber=\"5\" mediaAttr=\"4\" "
           "description=\"en\" langcode=\"en:00\"/>\n";
    // Track 6 appears only in the extended title's clips and reuses the DD+ attributes.
    if (withSpanish) {
        out << "        <Audio track=\"6\" streamNumber=\"6\" mediaAttr=\"1\" "
               "description=\"es\" langcode=\"es:00\"/>\n";
    }
    out << "        <Subtitle track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" "
           "description=\"en\" langcode=\"en:00\"/>\n"
           "        <Subtitle track=\"2\" streamNumber=\"2\" mediaAttr=\"1\" "
           "description=\"fr\" langcode=\"fr:00\"/>\n"
           "        <Subtitle track=\"3\" streamNumber=\"3\" mediaAttr=\"1\" "
           "description=\"de\" langcode=\"de:00\"/>\n"
           "      </PrimaryAudioVideoClip>\n";
}

void writeChapters(std::ofstream& out, int seconds) {
    out << "      <ChapterList>\n";
    // One chapter every two seconds (4 halves), starting before the end: 8 seconds gives chapters
    // at 0, 2, 4 and 6 seconds, and 7 seconds the same four.
    for (int chapter = 0; chapter * 2 < seconds; ++chapter) {
        out << "        <Chapter titleTimeBegin=\"" << timeCodeOfHalves(chapter * 4)
            << "\" displayName=\"Chapter " << chapter + 1 << "\"/>\n";
    }
    out << "      </ChapterList>\n";
}

}  // namespace

void writeSamplePlaylist(const std::filesystem::path& path, int seconds, int firstPartSeconds,
                         const std::string& videoCodec) {
    // std::ofstream doesn't throw; a failed open or write sets a failbit that stays set, so the
    // check at the end sees any failure before it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" "
           "majorVersion=\"1\" minorVersion=\"0\" displayName=\"TARNWICK SAMPLE DISC\">\n"
           "  <Configuration>\n"
           "    <StreamingBuffer size=\"0\"/>\n"
           "  </Configuration>\n"
           "  <MediaAttributeList>\n"
           "    <VideoAttributeItem index=\"1\" codec=\""
        << videoCodec
        << "\" sampleAspectRatio=\"16:9\" "
           "horizontalResolution=\"1920\" verticalResolution=\"1080\" frameRate=\"24000/1001\"/>\n"
           "    <AudioAttributeItem index=\"1\" codec=\"DD+\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"2\" codec=\"DTS-HD\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <AudioAttributeItem index=\"3\" codec=\"LPCM\" sampleFrequency=\"48\" "
           "channels=\"2\"/>\n"
           "    <AudioAttributeItem index=\"4\" codec=\"MLP\" sampleFrequency=\"48\" "
           "channels=\"6\"/>\n"
           "    <SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
           "  </MediaAttributeList>\n"
           "  <TitleSet>\n"
           "    <Title id=\"Menu\" displayName=\"Menu\" titleDuration=\"00:00:30:00\" "
           "titleNumber=\"1\">\n"
           "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/MENU.MAP\" "
           "titleTimeBegin=\"00:00:00:00\" titleTimeEnd=\"00:00:30:00\"/>\n"
           "    </Title>\n"
           "    <Title id=\"Feature\" displayName=\"The Sample Feature\" titleDuration=\""
        << timeCodeOfHalves(seconds * 2) << "\" titleNumber=\"2\">\n";
    // Part 1 runs from 0 to firstPartSeconds and part 2 from there to the end; writeClip takes
    // half-second counts, hence the doubling.
    writeClip(out, 1, 0, firstPartSeconds * 2, false);
    writeClip(out, 2, firstPartSeconds * 2, seconds * 2, false);
    writeChapters(out, seconds);
    out << "    </Title>\n"
           "    <Title id=\"Extended\" displayName=\"The Sample Feature, Extended\" "
           "titleDuration=\""
        << timeCodeOfHalves(seconds * 2 + 1) << "\" titleNumber=\"3\">\n";
    // The extended title repeats both parts with the Spanish track and appends FEATURE_3 for one
    // more half second, which is why its duration is seconds * 2 + 1 halves.
    writeClip(out, 1, 0, firstPartSeconds * 2, true);
    writeClip(out, 2, firstPartSeconds * 2, seconds * 2, true);
    writeClip(out, 3, seconds * 2, seconds * 2 + 1, true);
    // The same chapter list as the feature, so the epilogue gets no chapter of its own.
    writeChapters(out, seconds);
    out << "    </Title>\n"
           "  </TitleSet>\n"
           "</Playlist>\n";
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace tarnwick::sample
