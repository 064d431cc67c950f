// The mkvmerge job: an option file that mkvmerge runs from any folder into
// an MKV whose tracks carry the languages, names, default flags and delays
// given, with the title and the chapters.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/errors.h"
#include "base/paths.h"
#include "mux/language_code.h"
#include "mux/mkvmerge_job.h"
#include "tests/mux/mux_test_fixture.h"

namespace tarnwick {
namespace {

using sample::shellQuote;

// The job's files made without a guard.
std::unique_ptr<OutputFile> plainFiles(const std::string& path) {
    // Hands each path straight to OutputFile; writeMkvmergeJob is given this as the way to make
    // the files it writes.
    return std::make_unique<OutputFile>(path);
}

// Reads the whole file in binary mode so the bytes come back unchanged; a file that cannot be
// opened gives an empty string, not an error.
std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Adds two things to MkvmergeTest: a real mkvmerge run of a written job, and a probe of where each
// stream of the result starts.
class MkvmergeJobPeer : public test::MkvmergeTest {
  protected:
    // Writes the job under out/ and runs it from another folder.
    WrittenMkvmergeJob writeAndRun(MkvmergeJob job) {
        // Both folders must exist before the job is written under out/ and mkvmerge is started in
        // elsewhere/. With the prefix out/FEATURE_1 the job file becomes
        // out/FEATURE_1.mkvmerge.json.
        std::filesystem::create_directories(dir.path() / "out");
        std::filesystem::create_directories(dir.path() / "elsewhere");
        job.prefix = dir.file("out/FEATURE_1");
        WrittenMkvmergeJob written = writeMkvmergeJob(job, plainFiles);
        // mkvmerge reads its arguments from the job file through the @ form, reached by a path
        // relative to elsewhere/. The run therefore passes only if every path inside the job file
        // is absolute and not relative to the folder where it was written.
        const sample::CommandResult result =
            mkvmerge("@../out/FEATURE_1.mkvmerge.json", dir.file("elsewhere"));
        // On failure the message carries mkvmerge's output and the job file's text, which is the
        // argument list that failed.
        EXPECT_EQ(result.status, 0) << result.output << readText(written.jobFile);
        return written;
    }

    // Where each stream of a file starts, by ffprobe, in ms.
    static std::vector<double> startTimesMs(const std::string& path) {
        // ffprobe prints each stream's start_time in seconds, as a JSON string, in the order the
        // streams have in the file.
        const sample::CommandResult result = sample::runCommand(
            "ffprobe -v error -show_entries stream=start_time -of json " + shellQuote(path));
        EXPECT_EQ(result.status, 0);
        // Parsing without exceptions turns unreadable output into a discarded value. The check
        // below answers that with an empty list, so the caller's size assertion fails instead of
        // the test aborting.
        const nlohmann::json probe = nlohmann::json::parse(result.output, nullptr, false);
        std::vector<double> starts;
        if (!probe.is_object() || !probe.contains("streams")) {
            return starts;
        }
        for (const nlohmann::json& stream : probe["streams"]) {
            // A stream without start_time reads as the string nan, and NaN fails every later
            // comparison; otherwise seconds become milliseconds, so 0.04 becomes 40.
            starts.push_back(std::stod(stream.value("start_time", "nan")) * 1000.0);
        }
        return starts;
    }
};

TEST_F(MkvmergeJobPeer, EveryTrackWithItsCodecLanguageNameAndDefaultFlagTheTitleAndChapters) {
    const std::string vc1 = dir.file("video.vc1");
    // The stream is written without a frame rate in its header, so the rate mkvmerge uses can only
    // come from the job's FrameRate{24000, 1001}.
    sample::writeFile(vc1, test::vc1Stream(/*withFrameRate=*/false));
    const std::string subtitles = dir.file("subtitles.sup");
    sample::writeFile(subtitles, test::pgsStream(0));

    MkvmergeJob job;
    job.title = "Tidewater — Director's Cut";
    // Chapter starts are in milliseconds; the four chapters come back below as one edition of four
    // entries.
    job.chapters = {{0, "Low Water"}, {500, "The Quay"}, {1000, "Turning Tide"}, {1500, "End"}};
    job.chapterLanguage = "en";
    // Each input is path, kind, language, name, delay in 90 kHz ticks, frame rate, and an optional
    // last flag, set only on the German WAV. The raw subpictures and the xx language are the odd
    // values the job must cope with.
    job.inputs = {
        {ffmpegInput("video.h264"), MuxInputKind::H264Video, "", "H.264.stream.0", {}, {}},
        {ffmpegInput("video.m2v"), MuxInputKind::Mpeg2Video, "en", "", {}, FrameRate{25, 1}},
        {vc1, MuxInputKind::Vc1Video, "", "VC-1.stream.1", {}, FrameRate{24000, 1001}},
        {ffmpegInput("main.ac3"), MuxInputKind::Ac3Audio, "en", "Main: 5.1", 3600, {}},
        {ffmpegInput("french.eac3"), MuxInputKind::Eac3Audio, "FR", "Français", -3003, {}},
        {ffmpegInput("german.wav"), MuxInputKind::WavAudio, "de", "Deutsch", {}, {}, true},
        {ffmpegInput("japanese.dts"), MuxInputKind::DtsAudio, "ja", "", 900, {}},
        {ffmpegInput("lossless.thd"), MuxInputKind::TrueHdAudio, "xx", "Lossless", {}, {}},
        {dir.file("raw.sup"), MuxInputKind::RawSubpictures, "en", "raw", {}, {}},
        {subtitles, MuxInputKind::PgsSubtitles, "en", "Subtitles", 90000, {}},
    };
    const WrittenMkvmergeJob written = writeAndRun(job);
    // The raw subpictures are the one input left out, and the unknown xx gives the one note, which
    // quotes the code; the MKV still gets the other nine tracks.
    ASSERT_EQ(written.leftOut.size(), 1u);
    EXPECT_EQ(written.leftOut[0].path, dir.file("raw.sup"));
    ASSERT_EQ(written.notes.size(), 1u);
    EXPECT_NE(written.notes[0].find("\"xx\""), std::string::npos) << written.notes[0];

    const nlohmann::json mkv = identify(written.mkvFile);
    EXPECT_EQ(mkv["container"]["properties"]["title"], job.title);
    ASSERT_EQ(mkv["chapters"].size(), 1u);
    EXPECT_EQ(mkv["chapters"][0]["num_entries"], 4);

    struct Expected {
        const char* codecId;
        const char* language;
        const char* name;  // empty: the track has none
        bool isDefault;
    };
    // Tracks follow the inputs' order with raw.sup gone. Languages are lower-cased, and empty or
    // unknown ones become und. The default flag goes to the first video and to the German audio
    // instead of the first audio.
    const Expected expected[] = {
        {"V_MPEG4/ISO/AVC", "und", "H.264.stream.0", true},
        {"V_MPEG2", "en", "", false},
        {"V_MS/VFW/FOURCC", "und", "VC-1.stream.1", false},
        {"A_AC3", "en", "Main: 5.1", false},
        {"A_EAC3", "fr", "Français", false},
        {"A_PCM/INT/LIT", "de", "Deutsch", true},  // the preferred one
        {"A_DTS", "ja", "", false},
        {"A_TRUEHD", "und", "Lossless", false},
        {"S_HDMV/PGS", "en", "Subtitles", false},
    };
    const nlohmann::json& tracks = mkv["tracks"];
    ASSERT_EQ(tracks.size(), std::size(expected));
    for (std::size_t n = 0; n < tracks.size(); ++n) {
        SCOPED_TRACE(expected[n].codecId);
        const nlohmann::json& properties = tracks[n]["properties"];
        EXPECT_EQ(properties["codec_id"], expected[n].codecId);
        EXPECT_EQ(properties["language_ietf"], expected[n].language);
        // mkvmerge -J omits track_name for a track without one, so the missing key reads as an
        // empty name.
        EXPECT_EQ(properties.value("track_name", ""), expected[n].name);
        EXPECT_EQ(properties["default_track"], expected[n].isDefault);
    }
    // The VC-1 header names no rate; on its own mkvmerge would take 25 a second.
    EXPECT_EQ(tracks[2]["properties"]["default_duration"], 41'708'333);
    const std::string vc1Alone = dir.file("vc1_alone.mkv");
    ASSERT_EQ(mkvmerge("-o " + shellQuote(vc1Alone) + " " + shellQuote(vc1)).status, 0);
    EXPECT_EQ(identify(vc1Alone)["tracks"][0]["properties"]["default_duration"], 40'000'000);
}

// One run has a video, an audio with its delay, and the shared PGS subtitles with theirs; both
// delays count from the video's first picture.
struct SyncCase {
    const char* video;  // file name, its extension the coding
    MuxInputKind videoKind;
    const char* audio;
    MuxInputKind audioKind;
    std::int32_t audioDelay;      // 90 kHz
    std::int32_t subtitlesDelay;  // 90 kHz
};

TEST_F(MkvmergeJobPeer, AudioAndSubtitlesStartAtTheirDelaysFromTheFirstPicture) {
    // In milliseconds the delays are 40 and 1000, -33.37 and 500, -33.37 and -50, and 83.4 and 0.
    // The third case puts the subtitles earliest, so the file has to move 50 ms later to keep
    // every start at zero or above.
    const SyncCase cases[] = {
        {"v.m2v", MuxInputKind::Mpeg2Video, "a.ac3", MuxInputKind::Ac3Audio, 3600, 90000},
        {"v.h264", MuxInputKind::H264Video, "a.eac3", MuxInputKind::Eac3Audio, -3003, 45000},
        // Subtitles before both: video and audio move later.
        {"v.m2v", MuxInputKind::Mpeg2Video, "a.wav", MuxInputKind::WavAudio, -3003, -4500},
        {"v.h264", MuxInputKind::H264Video, "a.ac3", MuxInputKind::Ac3Audio, 7506, 0},
    };
    const std::string subtitles = dir.file("s.sup");
    sample::writeFile(subtitles, test::pgsStream(0));
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " " + c.audio + " " + std::to_string(c.audioDelay));
        MkvmergeJob job;
        job.inputs = {
            {ffmpegInput(c.video), c.videoKind, "", "", {}, {}},
            {ffmpegInput(c.audio), c.audioKind, "", "", c.audioDelay, {}},
            {subtitles, MuxInputKind::PgsSubtitles, "", "", c.subtitlesDelay, {}},
        };
        // The MKV's streams come back in input order: video, audio, subtitles. Differences from
        // starts[0] therefore measure each delay against the picture, whatever shift the job
        // added.
        const std::vector<double> starts = startTimesMs(writeAndRun(job).mkvFile);
        ASSERT_EQ(starts.size(), 3u);
        // The 1 ms tolerance allows for delays and shifts being written in whole milliseconds, as
        // when -33.37 ms becomes -33.
        EXPECT_NEAR(starts[1] - starts[0], c.audioDelay / 90.0, 1.0);
        EXPECT_NEAR(starts[2] - starts[0], c.subtitlesDelay / 90.0, 1.0);
        // No stream may start before zero; that is what moving everything later is for.
        EXPECT_GE(*std::min_element(starts.begin(), starts.end()), 0.0);
    }
}

TEST(MkvmergeJob, ArgumentsFollowTheRulesForDefaultsDelaysRatesAndOddValues) {
    // The folder with one separator at its end, also where it is the root.
    const std::string here = (std::filesystem::current_path() / "").string();
    // Every path in the arguments is made absolute against the current folder, including the
    // output path built from the prefix out/F.
    const std::string out = here + "out" + kPathSeparator;
    MkvmergeJob job;
    job.prefix = "out/F";
    // One job holds four odd values: a raw subpicture stream, the unknown language xx, an
    // upper-case EN, and a delay of 45 ticks, which is half a millisecond.
    job.inputs = {
        {"v.m2v", MuxInputKind::Mpeg2Video, "", "", {}, FrameRate{24000, 1001}},
        {"raw.sup", MuxInputKind::RawSubpictures, "en", "", {}, {}},
        {"a.ac3", MuxInputKind::Ac3Audio, "xx", "", {}, {}},
        {"b.ac3", MuxInputKind::Ac3Audio, "EN", "Main", -90, {}},
        {"c.h264", MuxInputKind::H264Video, "", "", 45, FrameRate{30000, 1001}},
    };
    const MkvmergeArguments arguments = mkvmergeArguments(job);
    // b.ac3 starts 1 ms before the picture: everything else moves 1 ms later.
    const std::vector<std::vector<std::string>> groups = {
        {"--output", out + "F.mkv"},
        {"--language", "0:und", "--default-track-flag", "0:yes", "--sync", "0:1", here + "v.m2v"},
        {"--language", "0:und", "--default-track-flag", "0:yes", "--sync", "0:1", here + "a.ac3"},
        {"--language", "0:en", "--track-name", "0:Main", "--default-track-flag", "0:no",
         here + "b.ac3"},
        {"--language", "0:und", "--default-track-flag", "0:no", "--sync", "0:2",
         "--default-duration", "0:30000/1001p", here + "c.h264"},
    };
    // Flattening the groups gives the single argument list the job produces, in input order, with
    // each track's options placed before the path they apply to.
    std::vector<std::string> expected;
    for (const std::vector<std::string>& group : groups) {
        expected.insert(expected.end(), group.begin(), group.end());
    }
    // b.ac3's -90 ticks is -1 ms, so the shift is 1 ms: v.m2v and a.ac3 get --sync 0:1, c.h264's
    // 45 ticks round to 1 ms and become 0:2, and b.ac3, moved to zero, gets no --sync. Only the
    // H.264 input gets --default-duration, though the MPEG-2 one has a rate too.
    EXPECT_EQ(arguments.arguments, expected);
    // raw.sup is dropped from the arguments but reported, and the note names a.ac3, whose xx
    // became und.
    ASSERT_EQ(arguments.leftOut.size(), 1u);
    EXPECT_EQ(arguments.leftOut[0].path, "raw.sup");
    ASSERT_EQ(arguments.notes.size(), 1u);
    EXPECT_NE(arguments.notes[0].find("a.ac3"), std::string::npos) << arguments.notes[0];

    // The byte 0xFF never appears in UTF-8, and a path holding it makes the whole job fail with
    // CommandError.
    job.inputs[0].path = "v\xFF.m2v";
    EXPECT_THROW(mkvmergeArguments(job), CommandError);
    // A job whose only input would be left out has nothing to mux, and it fails too.
    job.inputs = {{"raw.sup", MuxInputKind::RawSubpictures, "", "", {}, {}}};
    EXPECT_THROW(mkvmergeArguments(job), CommandError);
}

TEST(MkvmergeJob, TheFileIsTheArgumentsAsAJsonArrayAndChaptersOnlyWhenThereAreAny) {
    sample::TempDir dir("tarnwick_mux");
    MkvmergeJob job;
    job.prefix = dir.file("F");
    job.title = "T";
    job.inputs = {{"a.ac3", MuxInputKind::Ac3Audio, "", "", {}, {}}};
    WrittenMkvmergeJob written = writeMkvmergeJob(job, plainFiles);
    EXPECT_EQ(written.jobFile, dir.file("F.mkvmerge.json"));
    EXPECT_EQ(written.mkvFile, dir.file("F.mkv"));
    // An empty path stands for no chapters file, and filesIn below shows none was written.
    EXPECT_EQ(written.chaptersFile, "");
    // The job file is exactly the argument list as a JSON array of strings.
    EXPECT_EQ(nlohmann::json::parse(readText(written.jobFile)),
              nlohmann::json(mkvmergeArguments(job).arguments));
    // Writing a job creates only its job file; the MKV appears only when mkvmerge runs it.
    EXPECT_EQ(sample::filesIn(dir.path()), std::vector<std::string>{"F.mkvmerge.json"});

    job.chapters = {{0, "One"}};
    written = writeMkvmergeJob(job, plainFiles);
    EXPECT_EQ(written.chaptersFile, dir.file("F.chapters.xml"));
    // The chapters file holds chapterXml of the chapters as given, with an empty language because
    // chapterLanguage was never set.
    EXPECT_EQ(readText(written.chaptersFile), chapterXml(job.chapters, ""));

    job.prefix = dir.file("missing/F");
    // A prefix in a folder that does not exist is not created on demand: writing throws
    // CommandError.
    EXPECT_THROW(writeMkvmergeJob(job, plainFiles), CommandError);
}

// A track that starts 33 ms before the first picture moves everything else
// 33 ms later, the chapters with the pictures they start at.
TEST(MkvmergeJob, ChaptersMoveWithTheVideo) {
    sample::TempDir dir("tarnwick_mux");
    MkvmergeJob job;
    job.prefix = dir.file("F");
    job.chapterLanguage = "en";
    job.chapters = {{0, "One"}, {2000, "Two"}};
    job.inputs = {{"v.h264", MuxInputKind::H264Video, "", "", {}, {}},
                  {"a.ac3", MuxInputKind::Ac3Audio, "", "", -3003, {}}};
    const WrittenMkvmergeJob written = writeMkvmergeJob(job, plainFiles);
    // -3003 ticks is -33.37 ms, which rounds to -33, so the shift is 33 ms and chapters at 0 and
    // 2000 move to 33 and 2033.
    EXPECT_EQ(mkvmergeArguments(job).shiftMs, 33);
    EXPECT_EQ(readText(written.chaptersFile), chapterXml({{33, "One"}, {2033, "Two"}}, "en"));

    job.inputs[1].delayTicks = 4500;  // audio after the picture: nothing moves
    EXPECT_EQ(readText(writeMkvmergeJob(job, plainFiles).chaptersFile),
              chapterXml(job.chapters, "en"));
}

// mkvmerge refuses a whole job for one language it does not know, so the
// codes let through must be ones it takes: every two-letter code it lists,
// and three-letter codes that it lists or takes when given.
TEST_F(MkvmergeJobPeer, LanguageCodesAreThoseMkvmergeTakes) {
    // Each line of the list is a language's name followed by its codes in columns separated by |.
    // The first column is skipped, and the rest are trimmed of spaces and collected as codes.
    const sample::CommandResult list = sample::runCommand("mkvmerge --list-languages");
    ASSERT_EQ(list.status, 0);
    std::set<std::string> listed;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream columns(line);
        std::string column;
        std::getline(columns, column, '|');  // the language's name
        while (std::getline(columns, column, '|')) {
            // For a column of only spaces, find_first_not_of gives npos and the first erase clears
            // it. find_last_not_of then gives npos, whose +1 is 0, so the column stays empty and
            // is skipped.
            column.erase(0, column.find_first_not_of(' '));
            column.erase(column.find_last_not_of(' ') + 1);
            if (!column.empty()) {
                listed.insert(column);
            }
        }
    }
    // A short AC-3 file to tag in trial runs of the three-letter codes that the list lacks.
    const std::string tone = ffmpegInput("tone.ac3");
    int taken = 0;
    // Each of the 676 two-letter codes must be accepted exactly when listed. Of the 17,576
    // three-letter ones, each that isIso639Code accepts must either be listed or be taken by a
    // real mkvmerge run.
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            const std::string two = {a, b};
            EXPECT_EQ(isIso639Code(two), listed.count(two) == 1) << two;
            for (char c = 'a'; c <= 'z'; ++c) {
                const std::string three = {a, b, c};
                if (!isIso639Code(three)) {
                    continue;
                }
                ++taken;
                if (listed.count(three) == 0) {
                    EXPECT_EQ(mkvmerge("-q -o " + shellQuote(dir.file("l.mkv")) +
                                       " --language 0:" + three + " " + shellQuote(tone))
                                  .status,
                              0)
                        << three;
                }
            }
        }
    }
    // The count guards against an isIso639Code that accepts almost nothing, which would pass every
    // check above.
    EXPECT_GT(taken, 400);
    // matroskaLanguage lower-cases a code but does not trim it, so a leading space gives und, as
    // does an empty code.
    EXPECT_EQ(matroskaLanguage(" en"), "und");
    EXPECT_EQ(matroskaLanguage("EN"), "en");
    EXPECT_EQ(matroskaLanguage("Ger"), "ger");
    EXPECT_EQ(matroskaLanguage(""), "und");
}

}  // namespace
}  // namespace tarnwick
