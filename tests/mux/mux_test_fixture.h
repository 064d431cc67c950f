#pragma once

// What the tests that run mkvmerge share: skipping when the peers are
// missing, a temporary folder, and mkvmerge's own reading of a file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "sample/command.h"
#include "tests/support/mux_inputs.h"

namespace tarnwick::test {

class MkvmergeTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : {"mkvmerge", "mkvextract", "ffmpeg", "ffprobe"}) {
            if (!sample::haveProgram(program)) {
                GTEST_SKIP() << program
                             << " is not installed; scripts/install-deps.sh test installs "
                                "mkvtoolnix and ffmpeg";
            }
        }
    }

    // Runs mkvmerge with the arguments (shell-quoted by the caller) from
    // `folder`; the exit status and what it printed.
    static sample::CommandResult mkvmerge(const std::string& arguments,
                                          const std::string& folder = ".") {
        return sample::runCommand("cd " + sample::shellQuote(folder) + " && mkvmerge " + arguments +
                                  " 2>&1");
    }

    // `mkvmerge -J` of a file.
    static nlohmann::json identify(const std::string& path) {
        const sample::CommandResult result =
            sample::runCommand("mkvmerge -J " + sample::shellQuote(path));
        EXPECT_EQ(result.status, 0) << result.output;
        return nlohmann::json::parse(result.output, nullptr, false);
    }

    // An input file made by ffmpeg in the temporary folder.
    std::string ffmpegInput(const std::string& name) {
        const std::string path = dir.file(name);
        makeFfmpegInput(path);
        return path;
    }

    sample::TempDir dir{"tarnwick_mux"};
};

}  // namespace tarnwick::test
