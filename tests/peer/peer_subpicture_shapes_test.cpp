// Encoded sample discs whose subpicture streams come in every shape that
// the format allows and discs and muxers write (PTS on every packet,
// padded short packets, units starting mid-packet, two units in a packet,
// a stream that starts in the second file, a stream of damaged units only,
// and a program stream that ffmpeg made), taken to Matroska with the two
// commands a user types: `tarnwick-cli demux SRC --playlist XPL --ext codec
// --mkvmerge -o OUT`, then `mkvmerge @OUT/<prefix>.mkvmerge.json`. Every
// stream of the source is a track of the MKV or named as left out, with as
// many pictures as ffmpeg finds units in the source (as were put in, where
// ffmpeg reads none of a shape); the same units give the same PGS file
// whatever their packets.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/encoded_sample.h"

namespace tarnwick {
namespace {

using sample::shellQuote;
using sample::SubpictureShape;
using sample::SubpictureShapes;

constexpr int kSeconds = 6;
constexpr int kPieceSeconds = 2;

struct Made {
    std::string mkv;
    std::string folder;  // the demux's outputs
    std::string errors;  // what tarnwick-cli wrote to standard error
    std::string failure;
};

// Runs the two commands on `source`, the outputs into `folder`.
Made makeMkv(const std::string& source, const std::string& playlist, const std::string& folder) {
    Made made{"", folder, "", ""};
    const std::string stem = std::filesystem::path(source).stem().string();
    const std::string errors = folder + ".err";
    const auto demux = sample::runCommand(
        shellQuote(TARNWICK_CLI_PROGRAM) + " demux " + shellQuote(source) +
        (playlist.empty() ? "" : " --playlist " + shellQuote(playlist)) +
        " --ext codec --mkvmerge -o " + shellQuote(folder) + " 2>" + shellQuote(errors));
    const sample::Bytes errorBytes = sample::readFile(errors);
    made.errors.assign(errorBytes.begin(), errorBytes.end());
    if (demux.status != 0) {
        made.failure = "tarnwick-cli demux: " + made.errors;
        return made;
    }
    const auto merge = sample::runCommand(
        "mkvmerge -q @" + shellQuote(folder + "/" + stem + ".mkvmerge.json") + " 2>&1");
    if (merge.status != 0) {
        made.failure = "mkvmerge: " + merge.output;
        return made;
    }
    made.mkv = folder + "/" + stem + ".mkv";
    return made;
}

// Units of subpicture stream `id` ("0x20") as ffprobe counts them in a file.
int ffmpegUnits(const std::string& file, const std::string& id) {
    const auto probe = sample::runCommand(
        "ffprobe -v error -count_packets -show_entries "
        "stream=id,nb_read_packets -of csv=p=0 " +
        shellQuote(file));
    std::istringstream lines(probe.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(id + ",", 0) == 0) {
            const std::string count = line.substr(id.size() + 1);
            return count == "N/A" ? 0 : std::stoi(count);
        }
    }
    return 0;
}

// Pictures that ffmpeg shows from each subtitle track of an MKV: its
// display sets that hold one.
std::vector<int> mkvPictures(const std::string& mkv, int tracks) {
    std::vector<int> pictures;
    for (int track = 0; track < tracks; ++track) {
        const auto frames = sample::runCommand(
            "ffprobe -v error -select_streams s:" + std::to_string(track) +
            " -show_frames -show_entries subtitle=num_rects -of csv=p=0 " + shellQuote(mkv));
        std::istringstream lines(frames.output);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            count += line != "0" && !line.empty() ? 1 : 0;
        }
        pictures.push_back(count);
    }
    return pictures;
}

struct Tracks {
    int video = 0;
    int audio = 0;
    std::vector<std::string> subtitleCodecs;
};

Tracks tracksOf(const std::string& mkv) {
    const auto identify = sample::runCommand("mkvmerge -J " + shellQuote(mkv));
    const auto json = nlohmann::json::parse(identify.output);
    Tracks tracks;
    for (const auto& track : json.at("tracks")) {
        if (track.at("type") == "video") {
            ++tracks.video;
        } else if (track.at("type") == "audio") {
            ++tracks.audio;
        } else {
            tracks.subtitleCodecs.push_back(track.at("properties").at("codec_id"));
        }
    }
    return tracks;
}

// The demux's PGS files, in slot order.
std::vector<sample::Bytes> pgsFiles(const std::string& folder) {
    std::vector<sample::Bytes> files;
    for (const std::string& name : sample::filesIn(folder)) {
        if (name.ends_with(".sup")) {
            files.push_back(sample::readFile(folder + "/" + name));
        }
    }
    return files;
}

bool readByFfmpeg(SubpictureShape shape) {
    return shape != SubpictureShape::BackToBack && shape != SubpictureShape::Pairs;
}

class SubpictureShapesMkv : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* program : {"ffmpeg", "ffprobe", "mkvmerge"}) {
            if (!sample::haveProgram(program)) {
                skipped_ = std::string(program) +
                           " is not installed (scripts/install-deps.sh test installs it)";
                return;
            }
        }
        try {
            pieces_ = new sample::EncodedSamplePieces(sample::encodeSamplePieces(kPieceSeconds));
        } catch (const std::runtime_error& error) {
            skipped_ = error.what();
        }
        dir_ = new sample::TempDir("tarnwick_shapes");
    }
    static void TearDownTestSuite() {
        delete pieces_;
        pieces_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!skipped_.empty()) {
            GTEST_SKIP() << skipped_;
        }
    }

    // A disc of the shapes, through both commands.
    static sample::SampleDisc disc(const std::string& name, const SubpictureShapes& shapes) {
        return sample::writeEncodedSampleDisc(dir_->path() / name, kSeconds, *pieces_, shapes);
    }

    static inline sample::EncodedSamplePieces* pieces_ = nullptr;
    static inline sample::TempDir* dir_ = nullptr;
    static inline std::string skipped_;
};

TEST_F(SubpictureShapesMkv, EveryShapeGivesAnMkvWithEveryStreamAndPicture) {
    const SubpictureShapes discs[] = {
        {SubpictureShape::FirstPacketPts, SubpictureShape::FirstPacketPts,
         SubpictureShape::FirstPacketPts},
        {SubpictureShape::EveryPacketPts, SubpictureShape::PaddedPackets,
         SubpictureShape::StartsLate},
        {SubpictureShape::BackToBack, SubpictureShape::Pairs, SubpictureShape::FirstPacketPts},
    };
    std::vector<std::vector<sample::Bytes>> pgs;
    for (std::size_t d = 0; d < std::size(discs); ++d) {
        const SubpictureShapes& shapes = discs[d];
        SCOPED_TRACE("disc " + std::to_string(d));
        const sample::SampleDisc written = disc("disc" + std::to_string(d), shapes);
        const Made made = makeMkv(written.feature1.string(), written.playlist.string(),
                                  dir_->file("out" + std::to_string(d)));
        ASSERT_EQ(made.failure, "");

        const auto units = sample::encodedSampleSubpictures(kSeconds, shapes);
        std::vector<int> expected;
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE("subpicture stream " + std::to_string(s));
            const auto put = std::count_if(units.begin(), units.end(), [s](const auto& unit) {
                return unit.stream == s && !unit.damaged;
            });
            const SubpictureShape shape = shapes[static_cast<std::size_t>(s)];
            const std::string id = "0x2" + std::to_string(s);
            const int ffmpeg = ffmpegUnits(written.feature1.string(), id) +
                               ffmpegUnits(written.feature2.string(), id);
            EXPECT_GE(put, 3);
            if (readByFfmpeg(shape)) {
                EXPECT_EQ(ffmpeg, put) << "ffmpeg reads every unit of this shape";
                expected.push_back(ffmpeg);
            } else {
                EXPECT_EQ(ffmpeg, 0) << "ffmpeg reads no unit of this shape";
                expected.push_back(static_cast<int>(put));
            }
        }
        const Tracks tracks = tracksOf(made.mkv);
        EXPECT_EQ(tracks.video, 1);
        EXPECT_EQ(tracks.audio, 5);
        EXPECT_EQ(tracks.subtitleCodecs, std::vector<std::string>(expected.size(), "S_HDMV/PGS"));
        EXPECT_EQ(mkvPictures(made.mkv, static_cast<int>(expected.size())), expected);
        pgs.push_back(pgsFiles(made.folder));
    }
    // The same units in other packets: the same PGS files.
    ASSERT_EQ(pgs.size(), 3u);
    ASSERT_EQ(pgs[0].size(), 3u);
    ASSERT_EQ(pgs[1].size(), 3u);
    ASSERT_EQ(pgs[2].size(), 3u);
    EXPECT_FALSE(pgs[0][0].empty());
    EXPECT_TRUE(pgs[1][0] == pgs[0][0]) << "PTS on every packet";
    EXPECT_TRUE(pgs[1][1] == pgs[0][1]) << "padded packets of 700 bytes";
    EXPECT_TRUE(pgs[2][0] == pgs[0][0]) << "back to back";
}

// A stream whose every unit is damaged gives an empty PGS file, which the
// job leaves out; the MKV holds the other streams. NEEDS the mkvmerge job to
// leave out an empty PGS file (mux/, in the works): until it does, mkvmerge
// refuses the job ("The type of file ... could not be recognized").
TEST_F(SubpictureShapesMkv, AStreamOfDamagedUnitsOnlyIsLeftOut) {
    const SubpictureShapes shapes = {SubpictureShape::FirstPacketPts, SubpictureShape::DamagedOnly,
                                     SubpictureShape::FirstPacketPts};
    const sample::SampleDisc written = disc("damaged", shapes);
    const int ffmpeg = ffmpegUnits(written.feature1.string(), "0x21") +
                       ffmpegUnits(written.feature2.string(), "0x21");
    EXPECT_GE(ffmpeg, 3) << "its units are whole, their control sequences out of reach";
    const Made made =
        makeMkv(written.feature1.string(), written.playlist.string(), dir_->file("damaged-out"));
    EXPECT_NE(made.errors.find("subpicture units skipped"), std::string::npos) << made.errors;
    EXPECT_NE(made.errors.find(".01.fr.sup is left out of the mkvmerge job"), std::string::npos)
        << made.errors;
    ASSERT_EQ(made.failure, "");
    const Tracks tracks = tracksOf(made.mkv);
    EXPECT_EQ(tracks.video, 1);
    EXPECT_EQ(tracks.audio, 5);
    EXPECT_EQ(tracks.subtitleCodecs, std::vector<std::string>(2, "S_HDMV/PGS"));
}

// A program stream that ffmpeg wrote from the sample's video and
// subpictures (its own packets and packs) goes the same way without a
// playlist.
TEST_F(SubpictureShapesMkv, AProgramStreamMadeByFfmpeg) {
    const sample::SampleDisc written = disc("ffdisc", {});
    const std::string source = dir_->file("FFMADE.VOB");
    const auto remux = sample::runCommand(
        "ffmpeg -nostdin -v error -y -i " + shellQuote(written.feature1.string()) +
        " -map 0:v -map 0:s -c copy -f vob " + shellQuote(source));
    ASSERT_EQ(remux.status, 0);
    const Made made = makeMkv(source, "", dir_->file("ffout"));
    ASSERT_EQ(made.failure, "");
    std::vector<int> expected;
    for (const char* id : {"0x20", "0x21", "0x22"}) {
        expected.push_back(ffmpegUnits(source, id));
        EXPECT_GT(expected.back(), 0) << id;
    }
    const Tracks tracks = tracksOf(made.mkv);
    EXPECT_EQ(tracks.video, 1);
    EXPECT_EQ(tracks.audio, 0);
    EXPECT_EQ(tracks.subtitleCodecs.size(), 3u);
    EXPECT_EQ(mkvPictures(made.mkv, 3), expected);
}

}  // namespace
}  // namespace tarnwick
