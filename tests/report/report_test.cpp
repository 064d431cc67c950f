// The JSON report: valid against the schema in docs/, and true to the sample
// disc, whose time stamps, sizes and playlist the sample maker sets.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/sample_disc.h"
#include "tests/cli/cli_run.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The documented schema, parsed once.
class ReportSchema {
  public:
    ReportSchema() {
        std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/docs/report.schema.json");
        // If the schema file is missing or not valid JSON, Json::parse throws and the suite's
        // setup fails.
        document_ = Json::parse(in);
        valijson::SchemaParser parser;
        valijson::adapters::NlohmannJsonAdapter adapter(document_);
        parser.populateSchema(adapter, schema_);
    }

    // The validator's complaints; empty when the document is valid.
    std::string problems(const Json& document) const {
        // Strong types stop the validator from treating a string such as "0" as a number, which
        // the "a slot as text" case below relies on.
        valijson::Validator validator(valijson::Validator::kStrongTypes);
        valijson::ValidationResults results;
        valijson::adapters::NlohmannJsonAdapter adapter(document);
        if (validator.validate(schema_, adapter, &results)) {
            return {};
        }
        std::string text;
        valijson::ValidationResults::Error error;
        // Each error turns into one line: its context parts joined together, then its description.
        while (results.popError(error)) {
            for (const std::string& part : error.context) {
                text += part;
            }
            text += ": " + error.description + "\n";
        }
        return text;
    }

  private:
    Json document_;
    valijson::Schema schema_;
};

class Report : public testing::Test {
  protected:
    // The temporary directory, the sample disc and the schema are built once for the whole suite
    // and deleted in reverse order of creation.
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_report");
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 4));
        schema_ = new ReportSchema();
    }
    static void TearDownTestSuite() {
        delete schema_;
        delete disc_;
        delete dir_;
    }

    static Json reportOf(const std::vector<std::string>& args) {
        const cli::CliRun run = cli::runCli(args);
        // A bad exit status is only an EXPECT, so the output is still parsed; output that is not
        // JSON makes Json::parse throw and fail the test.
        EXPECT_EQ(run.status, cli::kExitOk) << run.err;
        return Json::parse(run.out);
    }
    // Finds the first stream whose kind and slot both match; on a miss it records a failure and
    // returns a static null value, because a reference to a local could not be returned.
    static const Json& streamOf(const Json& report, const std::string& kind, int slot) {
        for (const Json& stream : report["streams"]) {
            if (stream["kind"] == kind && stream["slot"] == slot) {
                return stream;
            }
        }
        static const Json kNone;
        ADD_FAILURE() << "no " << kind << " stream " << slot;
        return kNone;
    }

    // Static pointers, so the suite's setup can fill them once for every test; they are defined as
    // null below.
    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
    static ReportSchema* schema_;
};

sample::TempDir* Report::dir_ = nullptr;
sample::SampleDisc* Report::disc_ = nullptr;
ReportSchema* Report::schema_ = nullptr;

TEST_F(Report, EveryFormIsValidAgainstTheDocumentedSchema) {
    const fs::path out = dir_->path() / "valid";
    // Both commands, with and without details, playlist, title and stream selection, must validate
    // and list nine streams.
    const std::vector<std::vector<std::string>> runs = {
        {"read", disc_->feature1.string(), "--json"},
        {"read", disc_->feature2.string(), "--json", "--no-details", "--no-continue"},
        {"read", disc_->feature1.string(), "--json", "--playlist", disc_->playlist.string(),
         "--title", "3"},
        {"demux", disc_->feature1.string(), "-o", out.string(), "--json", "-", "--streams",
         "v0,a01,s02"},
        {"demux", disc_->feature1.string(), "-o", out.string(), "--json", "-", "--playlist",
         disc_->playlist.string()},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Json report = reportOf(args);
        EXPECT_EQ(schema_->problems(report), "");
        EXPECT_EQ(report["streams"].size(), 9u);
    }

    // The schema does refuse what breaks it.
    const Json good = reportOf({"read", disc_->feature1.string(), "--json"});
    const std::vector<std::pair<const char*, Json>> broken = {
        {"no streams",
         [&] {
             Json bad = good;
             bad.erase("streams");
             return bad;
         }()},
        {"a slot as text",
         [&] {
             Json bad = good;
             bad["streams"][0]["slot"] = "0";
             return bad;
         }()},
        {"a time stamp in lower case",
         [&] {
             Json bad = good;
             bad["streams"][0]["first_pts"] = "00016e3a";
             return bad;
         }()},
        {"an unknown key",
         [&] {
             Json bad = good;
             // An extra key must be refused, so the schema allows no properties beyond the ones it
             // names.
             bad["streams"][1]["volume"] = 11;
             return bad;
         }()},
    };
    for (const auto& [what, document] : broken) {
        SCOPED_TRACE(what);
        EXPECT_NE(schema_->problems(document), "");
    }
}

TEST_F(Report, SaysWhatTheSampleDiscHolds) {
    const Json report = reportOf(
        {"read", disc_->feature1.string(), "--json", "--playlist", disc_->playlist.string()});
    EXPECT_EQ(report["command"], "read");
    ASSERT_EQ(report["files"].size(), 2u);
    EXPECT_EQ(report["files"][1]["path"], disc_->feature2.string());
    EXPECT_EQ(report["files"][1]["size"], fs::file_size(disc_->feature2));
    EXPECT_EQ(report["stopped_early"], false);

    // The sample starts its audio at 90000 and its first picture one picture
    // (3754 ticks) later; its subpictures come with picture 5.
    const Json& video = streamOf(report, "video", 0);
    EXPECT_EQ(video["codec"], "VC-1");
    EXPECT_EQ(video["code"], 0x55);
    // 0x16E3A is 93754, that is 90000 plus one picture of 3754 ticks; the video is the reference,
    // so its delay is 0.
    EXPECT_EQ(video["first_pts"], "00016E3A");
    EXPECT_EQ(video["first_pts_90khz"], 93754);
    EXPECT_EQ(video["delay_ms"], 0);
    EXPECT_EQ(video["width"], 1920);
    EXPECT_EQ(video["height"], 1080);
    EXPECT_EQ(video["frame_rate"], (Json{{"numerator", 24000}, {"denominator", 1001}}));
    EXPECT_EQ(video["frames"], 96);
    EXPECT_EQ(video["duration_ms"], 4004.0);
    EXPECT_EQ(video["label"], "VC-1.stream.0");
    const Json& commentary = streamOf(report, "audio", 1);
    EXPECT_EQ(commentary["codec"], "DD+");
    EXPECT_EQ(commentary["first_pts_90khz"], 90000);
    EXPECT_EQ(commentary["delay_ms"], -42) << "-3754 ticks: 41.7 ms before the video";
    EXPECT_EQ(commentary["sampling_rate"], 48000);
    EXPECT_EQ(commentary["channel_mode"], "3/2");
    EXPECT_EQ(commentary["lfe"], true);
    EXPECT_EQ(commentary["label"], "DD+.6ch.stream.01.Commentary");
    EXPECT_EQ(commentary["caption"], "DD+.6ch.stream.01.Commentary");
    EXPECT_EQ(commentary["language"], "en");
    EXPECT_EQ(streamOf(report, "audio", 2)["codec"], "DTS-HD");
    EXPECT_EQ(streamOf(report, "audio", 2)["language"], "fr");
    const Json& subtitle = streamOf(report, "subpicture", 2);
    // 90000 + 5 × 3754 = 108770, which is 15016 ticks after the video's 93754; 15016 / 90 = 166.8
    // ms, reported as 167.
    EXPECT_EQ(subtitle["first_pts_90khz"], 90000 + 5 * 3754);
    EXPECT_EQ(subtitle["delay_ms"], 167) << "4 pictures of 3754 ticks after the video";
    EXPECT_EQ(subtitle["language"], "de");
    EXPECT_FALSE(subtitle.contains("output")) << "a read writes nothing";

    const Json& title = report["title"];
    EXPECT_EQ(title["number"], 2);
    EXPECT_EQ(title["display_name"], "The Sample Feature");
    // Two clips of 2000 ms each make up 4000 ms, and the second chapter begins where the second
    // clip does.
    EXPECT_EQ(title["duration_ms"], 4000);
    ASSERT_EQ(title["clips"].size(), 2u);
    EXPECT_EQ(title["clips"][1]["evo"], "FEATURE_2.EVO");
    EXPECT_EQ(title["clips"][1]["path"], disc_->feature2.string());
    EXPECT_EQ(title["clips"][1]["begin_ms"], 2000);
    EXPECT_EQ(title["clips"][1]["end_ms"], 4000);
    EXPECT_EQ(title["chapters"], (Json::parse(R"([
        {"number": 1, "name": "Chapter 1", "begin": "00:00:00:00", "begin_ms": 0},
        {"number": 2, "name": "Chapter 2", "begin": "00:00:02:00", "begin_ms": 2000}])")));
    EXPECT_EQ(title["tracks"].size(), 9u);
}

TEST_F(Report, AfterADemuxEachStreamNamesItsFile) {
    const fs::path out = dir_->path() / "extended";
    const Json report =
        reportOf({"demux", disc_->feature1.string(), "-o", out.string(), "--json", "-",
                  "--playlist", disc_->playlist.string(), "--title", "3", "--no-details"});
    EXPECT_EQ(report["command"], "demux");
    ASSERT_EQ(report["files"].size(), 3u);
    EXPECT_EQ(report["files"][2]["path"], disc_->feature3.string());
    for (const Json& stream : report["streams"]) {
        SCOPED_TRACE(stream.dump());
        // Each output is FEATURE_1.<label> in the output directory, with .mpv for video, .mpa for
        // audio and .sup for the rest.
        const std::string expected = (out / ("FEATURE_1." + stream["label"].get<std::string>() +
                                             (stream["kind"] == "video"   ? ".mpv"
                                              : stream["kind"] == "audio" ? ".mpa"
                                                                          : ".sup")))
                                         .string();
        EXPECT_EQ(stream["output"], expected);
        EXPECT_GT(fs::file_size(expected), 0u);
    }
    // The Spanish track is listed, but no file holds it.
    bool listed = false;
    // Every track except the Spanish one must be marked as found in the files.
    for (const Json& track : report["title"]["tracks"]) {
        if (track["label"] == "DD+.6ch.stream.05.es") {
            listed = true;
            EXPECT_EQ(track["in_files"], false);
            EXPECT_EQ(track["language"], "es");
        } else {
            EXPECT_EQ(track["in_files"], true);
        }
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(report["title"]["duration_ms"], 4500);
}

}  // namespace
}  // namespace tarnwick
