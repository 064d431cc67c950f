// The rebuilt file is a program stream that other readers take: the peers
// and our own Read EVO see the kept streams under their new numbers, and
// none of the streams left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/program_state.h"
#include "commands/read_evo.h"
#include "commands/rebuild_command.h"
#include "commands/source_selection.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "tests/support/recording_host.h"

namespace tarnwick {
namespace {

using Streams = std::multiset<std::string>;

// The sample feature holds VC-1 0x55, Dolby Digital Plus 0xC0 and 0xC1,
// DTS-HD 0x8A, LPCM 0xA3, MLP 0xB4 and subpictures 0x20-0x22. The rebuild
// leaves out DD+ 0xC0 and subpicture 0x20; the audio streams kept are
// numbered 0 to 3 by first appearance, each within its coding's range: 0xC1
// becomes 0xC0, 0x8A 0x89, 0xA3 0xA2 and 0xB4 0xB3; 0x21 becomes 0x20 and
// 0x22 0x21.
const std::set<int> kLeftOut = {0xC0, 0x20};
const std::map<int, int> kRenumbered = {{0xC1, 0xC0}, {0x8A, 0x89}, {0xA3, 0xA2},
                                        {0xB4, 0xB3}, {0x21, 0x20}, {0x22, 0x21}};

class RebuiltSample : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<sample::TempDir>("tarnwick_rebuilt");
        const auto disc = sample::writeSampleDisc(dir_->path() / "disc", 4);
        source_ = disc.feature1.string();
        ProgramState state;
        test::RecordingHost host;
        state.options.cbDetails = false;
        state.options.eWorkdir = dir_->path().string();
        state.options.eEVOfile = source_;
        EVOadj(state);
        readEvoCommand(state, host);
        state.boxes.at(StreamKind::Audio, 0).checked = false;       // DD+ 0xC0
        state.boxes.at(StreamKind::Subpicture, 0).checked = false;  // subpicture 0x20
        rebuildCommand(state, host);
        // Both files of the feature, named after a Read EVO that went on
        // into the second one.
        rebuilt_ = (dir_->path() / "FEATURE_1_2_2.rebuilt.EVO").string();
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::unique_ptr<sample::TempDir> dir_;
    static std::string source_;
    static std::string rebuilt_;
};

std::unique_ptr<sample::TempDir> RebuiltSample::dir_;
std::string RebuiltSample::source_;
std::string RebuiltSample::rebuilt_;

// What the rebuilt file must hold, from what a reader sees in the source:
// each stream under its new identifier, without the streams left out.
Streams expectedFrom(const Streams& source, const std::function<std::string(int)>& describe,
                     const std::function<int(const std::string&)>& identifierOf) {
    Streams expected;
    for (const std::string& stream : source) {
        const int id = identifierOf(stream);
        if (kLeftOut.count(id) != 0) {
            continue;
        }
        const auto renumbered = kRenumbered.find(id);
        expected.insert(renumbered == kRenumbered.end() ? stream
                                                        : stream.substr(0, stream.rfind(' ') + 1) +
                                                              describe(renumbered->second));
    }
    return expected;
}

std::string hex(int id) {
    std::ostringstream text;
    text << "0x" << std::hex << id;
    return text.str();
}

// "<codec>,<type> <id>" for every stream ffprobe finds.
Streams ffprobeStreams(const std::string& file) {
    const auto result = sample::runCommand(
        "ffprobe -v quiet -show_entries stream=codec_name,codec_type,id -of csv=p=0 " +
        sample::shellQuote(file));
    EXPECT_EQ(result.status, 0);
    Streams streams;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.rfind(',');
        if (comma != std::string::npos) {
            streams.insert(line.substr(0, comma) + " " + line.substr(comma + 1));
        }
    }
    return streams;
}

TEST_F(RebuiltSample, FfprobeSeesTheKeptStreamsUnderTheirNewIdentifiers) {
    if (!sample::haveProgram("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    const Streams source = ffprobeStreams(source_);
    ASSERT_EQ(source.size(), 9u) << "ffprobe sees every stream of the sample";
    const auto identifierOf = [](const std::string& stream) {
        return std::stoi(stream.substr(stream.rfind(' ') + 1), nullptr, 16) & 0xFF;
    };
    // VC-1 keeps 0x55 and shows as 0xfd55.
    const auto describe = [](int id) { return hex(id); };
    EXPECT_EQ(ffprobeStreams(rebuilt_), expectedFrom(source, describe, identifierOf));
}

// "<codec> <sub_stream_id>" for every track that mkvmerge identifies.
Streams mkvmergeTracks(const std::string& file) {
    const auto result = sample::runCommand("mkvmerge -J " + sample::shellQuote(file));
    EXPECT_EQ(result.status, 0) << result.output;
    // Each track's fields follow its "codec" key, up to the next track's.
    Streams tracks;
    const std::string codecKey = "\"codec\": \"";
    const std::string subKey = "\"sub_stream_id\": ";
    std::size_t at = result.output.find(codecKey);
    while (at != std::string::npos) {
        const std::size_t codecStart = at + codecKey.size();
        const std::string codec =
            result.output.substr(codecStart, result.output.find('"', codecStart) - codecStart);
        const std::size_t next = result.output.find(codecKey, codecStart);
        const std::string fields = result.output.substr(codecStart, next - codecStart);
        const std::size_t sub = fields.find(subKey);
        tracks.insert(codec + " " +
                      (sub == std::string::npos
                           ? "-"
                           : std::to_string(std::stoi(fields.substr(sub + subKey.size())))));
        at = next;
    }
    return tracks;
}

TEST_F(RebuiltSample, MkvmergeIdentifiesTheKeptStreamsUnderTheirNewIdentifiers) {
    if (!sample::haveProgram("mkvmerge")) {
        GTEST_SKIP() << "mkvmerge (mkvtoolnix) is not installed";
    }
    const Streams source = mkvmergeTracks(source_);
    // It identifies the audio streams of the sample, not its placeholder
    // video headers or the subpictures.
    ASSERT_GE(source.size(), 5u);
    const auto identifierOf = [](const std::string& track) {
        const std::string id = track.substr(track.rfind(' ') + 1);
        return id == "-" ? -1 : std::stoi(id);
    };
    const auto describe = [](int id) { return std::to_string(id); };
    EXPECT_EQ(mkvmergeTracks(rebuilt_), expectedFrom(source, describe, identifierOf));
}

TEST_F(RebuiltSample, ReadEvoFindsExactlyTheKeptStreams) {
    ProgramState state;
    test::RecordingHost host;
    state.options.cbDetails = false;
    state.options.eEVOfile = rebuilt_;
    EVOadj(state);
    readEvoCommand(state, host);
    std::vector<std::string> found;
    for (const std::string& line : host.lines) {
        if (line.find(" found!") != std::string::npos || line.rfind("It contains", 0) == 0) {
            found.push_back(line);
        }
    }
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "It contains 1 video stream and 4 audio streams.", "VC-1 video stream 0 found!",
                  "DD+ audio stream 0 found!", "DTS HD audio stream 1 found!",
                  "LPCM audio stream 2 found!", "MLP audio stream 3 found!",
                  "Subpicture stream 0 found!", "Subpicture stream 1 found!"}));
}

// Packs that carry several packets of several streams, as muxers write them:
// three AC-3 streams share every pack. With the second one unticked, the
// rebuilt file is a clean program stream holding exactly the other two.
TEST(RebuiltMultiPacketPacks, PeersReadExactlyTheKeptStreams) {
    if (!sample::haveProgram("ffmpeg") || !sample::haveProgram("mkvmerge")) {
        GTEST_SKIP() << "ffmpeg and mkvmerge are needed (scripts/install-deps.sh test)";
    }
    sample::TempDir dir("tarnwick_multipacket");
    std::vector<sample::Bytes> ac3;
    for (int tone : {440, 550, 660}) {
        const std::string file = dir.file("tone" + std::to_string(tone) + ".ac3");
        const auto made = sample::runCommand(
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=" + std::to_string(tone) +
            ":duration=2 -ac 2 -c:a ac3 -b:a 192k -f ac3 " + sample::shellQuote(file) + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        ac3.push_back(sample::readFile(file));
    }
    // 192 kbit/s is 24000 bytes a second: a packet's PTS follows from where
    // its data starts.
    constexpr std::size_t kChunk = 600;
    sample::Bytes source;
    std::uint64_t scr = 0;
    for (std::size_t at = 0; at < ac3[0].size(); at += kChunk) {
        std::vector<sample::Bytes> packets;
        for (std::size_t s = 0; s < ac3.size(); ++s) {
            const std::size_t end = std::min(at + kChunk, ac3[s].size());
            if (at < end) {
                packets.push_back(sample::privateStream1(
                    static_cast<std::uint8_t>(0x80 + s),
                    sample::Bytes(ac3[s].begin() + static_cast<std::ptrdiff_t>(at),
                                  ac3[s].begin() + static_cast<std::ptrdiff_t>(end)),
                    9000 + at * 90000 / 24000));
            }
        }
        using sample::operator+=;
        source += sample::pack(packets, scr);
        scr += 2000;
    }
    const std::string input = dir.file("MULTI.EVO");
    sample::writeFile(input, source);

    ProgramState state;
    test::RecordingHost host;
    state.options.cbDetails = false;
    state.options.eWorkdir = dir.path().string();
    state.options.eEVOfile = input;
    EVOadj(state);
    readEvoCommand(state, host);
    state.boxes.at(StreamKind::Audio, 1).checked = false;  // AC-3 0x81
    rebuildCommand(state, host);
    const std::string rebuilt = dir.file("MULTI.rebuilt.EVO");
    EXPECT_EQ(sample::readFile(rebuilt).size(), source.size()) << "every pack keeps its size";

    const auto copied =
        sample::runCommand("ffmpeg -nostdin -v error -i " + sample::shellQuote(rebuilt) +
                           " -map 0 -c copy -f null - 2>&1");
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.output, "") << "ffmpeg reads the rebuilt file without a complaint";
    // 0x80 keeps its identifier, 0x82 becomes 0x81; 0x81 is gone.
    EXPECT_EQ(mkvmergeTracks(rebuilt), (Streams{"AC-3 128", "AC-3 129"}));
}

}  // namespace
}  // namespace tarnwick
