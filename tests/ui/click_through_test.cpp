// The window over the sample disc, as a user clicks through it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "tests/cli/cli_run.h"
#include "tests/ui/window_fixture.h"

namespace tarnwick::ui {
namespace {

namespace fs = std::filesystem;
using test::WindowFixture;

// Reads a stored log from the source tree's tests/golden folder, one entry per line with the
// newlines removed. A missing file gives an empty vector, so a comparison against it fails instead
// of throwing.
std::vector<std::string> golden(const std::string& name) {
    std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/tests/golden/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each test starts with a shown, activated window and an empty "out" folder under the fixture's
// folder. The window, state, errors, dir and the log helpers come from WindowFixture.
class ClickThrough : public testing::Test, public WindowFixture {
  protected:
    void SetUp() override {
        showWindow();
        window->FormActivate();
        output = dir.path() / "out";
        fs::create_directories(output);
    }
    // Writes a sample disc of `seconds` seconds and chooses its FEATURE_1 by a drop, as a user
    // would, then points the output field at `output`. The tests that act while a pass is running
    // use 20 seconds.
    void chooseSample(int seconds) {
        disc = sample::writeSampleDisc(dir.path() / "disc", seconds);
        window->dropFiles({QString::fromStdString(disc.feature1.string())});
        window->eWorkdir->setText(QString::fromStdString(output.string()));
    }
    // Runs `during` at the pass's first chance to handle input.
    void whileRunning(std::function<void()> during) {
        // A zero-delay single shot runs only when the event loop next turns, which here is inside
        // the command's pass, wherever the pass lets the window handle input. With window.get() as
        // its context, the call is dropped if the window is gone.
        QTimer::singleShot(0, window.get(), std::move(during));
    }

    sample::SampleDisc disc;
    fs::path output;
};

TEST_F(ClickThrough, ReadEvoThenDemuxTheTickedStreams) {
    chooseSample(8);
    ASSERT_TRUE(window->bCheck->isEnabled());
    window->bCheck->click();
    EXPECT_EQ(logLines(), golden("read_evo_sample_disc.txt"));
    EXPECT_TRUE(window->bCheck->isEnabled());
    EXPECT_EQ(window->cbVideo[0]->text(), "VC-1.stream.0");
    EXPECT_EQ(window->cbAudio[2]->text(), "DTSHD.stream.02");
    EXPECT_EQ(window->cbSub[2]->text(), "Subpicture.02");
    // The sample has audio streams 0 to 4, as the later --streams list and the playlist's five
    // audio children show, so box 5 stays off.
    EXPECT_TRUE(window->cbAudio[4]->isChecked() && window->cbAudio[4]->isEnabled());
    EXPECT_FALSE(window->cbAudio[5]->isEnabled());
    EXPECT_EQ(window->statusPanelText(0), " Ready");

    // Unticks audio 1 and 3 and subpictures 0 and 2. That leaves video 0, audio 0, 2 and 4, and
    // subpicture 1, which are exactly the five files expected below.
    for (QCheckBox* box :
         {window->cbAudio[1], window->cbAudio[3], window->cbSub[0], window->cbSub[2]}) {
        box->click();
    }
    ASSERT_TRUE(window->bDemux->isEnabled());
    window->bDemux->click();
    EXPECT_TRUE(errors.empty());
    // The "_2" in each name comes from Read EVO going on into FEATURE_2.EVO while Continue is on.
    // The tests that turn Continue off get names without it.
    EXPECT_EQ(tarnwick::sample::filesIn(output),
              (std::vector<std::string>{
                  "FEATURE_1_2.DD+.stream.00.mpa", "FEATURE_1_2.DTSHD.stream.02.mpa",
                  "FEATURE_1_2.MLP.stream.04.mpa", "FEATURE_1_2.Subpicture.01.sup",
                  "FEATURE_1_2.VC-1.stream.0.mpv"}));
    const auto lines = logLines();
    // 8 seconds at 24 frames per second gives 192 frames.
    EXPECT_EQ(lines.back(), "192 frames (0:00:08 s) count in video stream 0.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Continue on FEATURE_2.EVO"), lines.end());
    EXPECT_TRUE(window->bDemux->isEnabled());
    EXPECT_FALSE(window->bCancel->isEnabled());
}

TEST_F(ClickThrough, ReadXplCaptionsTheBoxesFromThePlaylist) {
    chooseSample(8);
    // With Continue off, Read EVO stays on FEATURE_1.EVO, so the output names below have no "_2".
    state->options.cbContinue = false;
    window->bCheck->click();
    ASSERT_TRUE(window->bReadXPL->isEnabled());
    window->bReadXPL->click();
    EXPECT_TRUE(errors.empty());
    // Read XPL switches the window to the playlist's page, at index 4.
    EXPECT_EQ(window->PageControl->currentIndex(), 4);
    EXPECT_EQ(window->cbVideo[0]->text(), "VC-1.stream.0");
    // The playlist's labels replace the stream names, adding the channel count and either the
    // language or the track's label.
    EXPECT_EQ(window->cbAudio[0]->text(), "DD+.6ch.stream.00.en");
    EXPECT_EQ(window->cbAudio[1]->text(), "DD+.6ch.stream.01.Commentary");
    EXPECT_EQ(window->cbAudio[1]->toolTip(), "DD+.6ch.stream.01.Commentary");
    EXPECT_EQ(window->cbSub[2]->text(), "2bitRLE.stream.02.de");
    EXPECT_TRUE(window->cbSub[2]->isEnabled() && window->cbSub[2]->isChecked());
    QStringList top;
    for (int i = 0; i < window->tvXPL->topLevelItemCount(); ++i) {
        top << window->tvXPL->topLevelItem(i)->text(0);
    }
    EXPECT_EQ(top, (QStringList{"Info", "Video", "Audio", "Subtitle", "Chapter"}));
    EXPECT_EQ(window->tvXPL->topLevelItem(2)->childCount(), 5);
    EXPECT_TRUE(window->mXPL->toPlainText().startsWith("    <Title id=\"Feature\""))
        << window->mXPL->toPlainText().left(80).toStdString();
    EXPECT_TRUE(window->bReadXPL->isEnabled());

    // Unticking the commentary leaves its file out, while the other streams are written under the
    // playlist's names.
    window->cbAudio[1]->click();  // no commentary
    window->bDemux->click();
    EXPECT_TRUE(errors.empty());
    const auto files = tarnwick::sample::filesIn(output);
    EXPECT_NE(std::find(files.begin(), files.end(), "FEATURE_1.DD+.6ch.stream.00.en.mpa"),
              files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "FEATURE_1.DD+.6ch.stream.01.Commentary.mpa"),
              files.end());
}

// Each name of `folder` without its prefix (its base and "."), in order;
// a name without the prefix fails the test.
std::vector<std::string> tailsIn(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> tails;
    for (const std::string& name : tarnwick::sample::filesIn(folder)) {
        // rfind(prefix, 0) is 0 only when the name starts with the prefix. When it does not, the
        // check fails and the min keeps substr in range, so the loop still runs over every name.
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        tails.push_back(name.substr(std::min(prefix.size(), name.size())));
    }
    return tails;
}

std::string textOf(const fs::path& file) {
    // Returns the file's bytes as text, used to compare the mkvmerge job once its paths are
    // rewritten.
    const tarnwick::sample::Bytes bytes = tarnwick::sample::readFile(file.string());
    return {bytes.begin(), bytes.end()};
}

// The natural order on the feature in two files, both muxing boxes ticked:
// Read EVO goes on into FEATURE_2.EVO, Read XPL finds the feature's title by
// the source's own name and captions every box with the playlist's label, and
// Demux writes what the command line writes with --playlist (which names
// the files by the same labels). The window's names keep the "_2" that its
// Read EVO gave the source's base, which the title's run never adds; past
// that mark, the names and every byte are the same.
TEST_F(ClickThrough, TheTwoFileFeatureGivesTheCommandLinesFilesForMuxing) {
    chooseSample(8);
    // These two ticks pair with the command line's --ext codec, which names files by codec (for
    // example .eac3), and with --mkvmerge.
    window->cbFilesForMuxing->click();
    window->cbMkvmergeJob->click();
    window->bCheck->click();
    window->bReadXPL->click();
    EXPECT_EQ(window->cbAudio[1]->text().toStdString(), "DD+.6ch.stream.01.Commentary");
    EXPECT_TRUE(window->cbAudio[1]->isEnabled() && window->cbAudio[1]->isChecked());
    window->bDemux->click();
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();

    const fs::path cliOutput = dir.path() / "cli";
    const cli::CliRun run =
        cli::runCli({"demux", disc.feature1.string(), "--playlist", disc.playlist.string(), "--ext",
                     "codec", "--mkvmerge", "-o", cliOutput.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    // Stripping each side's own base prefix, FEATURE_1_2. for the window and FEATURE_1. for the
    // command line, lets the two lists be compared tail by tail.
    const std::vector<std::string> tails = tailsIn(output, "FEATURE_1_2.");
    ASSERT_EQ(tails, tailsIn(cliOutput, "FEATURE_1."));
    EXPECT_EQ(tails.size(), 11u) << "nine streams, the job and the chapters";
    EXPECT_NE(std::find(tails.begin(), tails.end(), "DD+.6ch.stream.00.en.eac3"), tails.end());
    for (const std::string& tail : tails) {
        SCOPED_TRACE(tail);
        const fs::path ours = output / ("FEATURE_1_2." + tail);
        const fs::path theirs = cliOutput / ("FEATURE_1." + tail);
        if (tail == "mkvmerge.json") {
            // The job names the files by their paths.
            QString job = QString::fromStdString(textOf(ours));
            // Every path in the window's job is rewritten to the command line's folder and base
            // before the compare, so the paths are the only thing allowed to differ.
            job.replace(QString::fromStdString((output / "FEATURE_1_2.").string()),
                        QString::fromStdString((cliOutput / "FEATURE_1.").string()));
            EXPECT_EQ(job.toStdString(), textOf(theirs));
        } else {
            // Every file other than the job must match byte for byte.
            EXPECT_TRUE(tarnwick::sample::readFile(ours.string()) ==
                        tarnwick::sample::readFile(theirs.string()));
        }
    }
}

// With "Matroska file" ticked, Demux writes one MKV of the ticked streams,
// the same file that the command line's mkv writes with --streams.
TEST_F(ClickThrough, MatroskaFileMakesDemuxWriteOneMkvOfTheTickedStreams) {
    chooseSample(8);
    // With Matroska file ticked, Demux writes a single .mkv in place of one file per stream.
    window->cbMatroskaFile->click();
    window->bCheck->click();
    window->cbAudio[1]->click();  // unticked
    window->bDemux->click();
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
    EXPECT_EQ(tarnwick::sample::filesIn(output), std::vector<std::string>{"FEATURE_1_2.mkv"});
    EXPECT_EQ(window->PageControl->currentIndex(), 0) << "the Status page, as for Demux";

    const fs::path cliOutput = dir.path() / "cli" / "FEATURE_1.mkv";
    const cli::CliRun run =
        cli::runCli({"mkv", disc.feature1.string(), "--streams", "v0,a00,a02,a03,a04,s00,s01,s02",
                     "-o", cliOutput.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(tarnwick::sample::readFile((output / "FEATURE_1_2.mkv").string()) ==
                tarnwick::sample::readFile(cliOutput.string()));
}

// Demux and Rebuild make their output folder, and the folders above it, when
// it is missing, as the command line's -o does.
TEST_F(ClickThrough, AMissingOutputFolderIsMade) {
    chooseSample(8);
    state->options.cbContinue = false;
    window->bCheck->click();

    const fs::path forDemux = dir.path() / "made" / "demux";
    window->eWorkdir->setText(QString::fromStdString(forDemux.string()));
    window->bDemux->click();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(fs::is_regular_file(forDemux / "FEATURE_1.VC-1.stream.0.mpv"));

    // A file in the folder's place is named before anything is written.
    const fs::path inTheWay = dir.path() / "a-file";
    // A plain file stands where the output folder should go. Making the folder fails with the
    // system's reason, and Demux stays available afterwards.
    std::ofstream(inTheWay) << "x";
    window->eWorkdir->setText(QString::fromStdString(inTheWay.string()));
    window->bDemux->click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].toStdString(),
              "Cannot create folder \"" + inTheWay.string() + "\". Not a directory");
    EXPECT_TRUE(window->bDemux->isEnabled());
    // Clearing the errors lets the Rebuild part start counting from none.
    errors.clear();

    // Two levels are missing below "made", a folder the Demux step has already created.
    const fs::path forRebuild = dir.path() / "made" / "rebuild" / "deeper";
    window->eWorkdir->setText(QString::fromStdString(forRebuild.string()));
    window->bRebuild->click();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(fs::is_regular_file(forRebuild / "FEATURE_1.rebuilt.EVO"));
}

TEST_F(ClickThrough, RebuildWritesTheChosenStreamsAndCancelAsks) {
    chooseSample(20);
    state->options.cbContinue = false;
    window->bCheck->click();
    window->cbAudio[1]->click();
    window->bRebuild->click();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(tarnwick::sample::filesIn(output), std::vector<std::string>{"FEATURE_1.rebuilt.EVO"});
    const auto size = fs::file_size(output / "FEATURE_1.rebuilt.EVO");
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, fs::file_size(disc.feature1)) << "the packs of audio 1 are left out";
    EXPECT_TRUE(window->bRebuild->isEnabled());

    // Answering yes stops the second rebuild partway. It overwrites the same file, which then ends
    // up smaller than the complete first one.
    stopAnswer = true;
    whileRunning([&] { window->bCancel->click(); });
    window->bRebuild->click();
    EXPECT_EQ(stopQuestions, 1) << "a rebuild writes a file: the stop is confirmed";
    EXPECT_LT(fs::file_size(output / "FEATURE_1.rebuilt.EVO"), size);
}

TEST_F(ClickThrough, WhileACommandRunsNothingElseStarts) {
    chooseSample(20);
    bool checked = false;
    whileRunning([&] {
        checked = true;
        EXPECT_TRUE(window->bCancel->isEnabled());
        for (QWidget* off :
             std::initializer_list<QWidget*>{window->bCheck, window->bReadXPL, window->bDemux,
                                             window->bRebuild, window->bbEVO, window->bbXPL}) {
            EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
        }
        // While the command runs, drops on the window and on the message box are turned away, and
        // neither the chosen source nor the log changes.
        window->dropFiles({"/elsewhere/OTHER.EVO"});
        EXPECT_EQ(dropOn(window->mMessage, {"/elsewhere/OTHER.EVO"}), Qt::IgnoreAction);
        EXPECT_EQ(state->options.eEVOfile, disc.feature1.string()) << "drops wait too";
        EXPECT_FALSE(window->mMessage->toPlainText().contains("OTHER")) << "and type nothing";
        // bCheckClick calls the slot directly, going past the disabled button, so the command
        // itself must refuse to start. The single "Opening file" line below shows that it did.
        window->bCheckClick();  // a nested command would share the running one's files
    });
    window->bCheckClick();
    EXPECT_TRUE(checked) << "the pass let the window handle input";
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Opening file FEATURE_1.EVO"), 1);
    EXPECT_TRUE(window->bCheck->isEnabled());
}

TEST_F(ClickThrough, CancelDuringDemuxAsksAndNoGoesOn) {
    chooseSample(20);
    window->bCheckClick();
    // Answering no lets the pass go on into FEATURE_2.EVO and end with its frame count. The second
    // run answers yes.
    stopAnswer = false;
    whileRunning([&] { window->bCancel->click(); });
    window->bDemuxClick();
    EXPECT_EQ(stopQuestions, 1);
    auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Continue on FEATURE_2.EVO"), lines.end());
    EXPECT_NE(lines.back().find("count in video stream 0."), std::string::npos)
        << "the pass went on to its end";

    window->mMessage->clear();
    stopAnswer = true;
    whileRunning([&] { window->bCancel->click(); });
    window->bDemuxClick();
    EXPECT_EQ(stopQuestions, 2);
    lines = logLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Continue on FEATURE_2.EVO"), lines.end());
    // The size is asserted first so that the index size - 2 below is in range.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Done.") << "no frame counts after a stop";
    EXPECT_FALSE(window->bCancel->isEnabled());
}

TEST_F(ClickThrough, CancelDuringReadEvoStopsWithoutAQuestion) {
    chooseSample(20);
    // Unlike Demux and Rebuild, which ask before stopping, Read EVO stops at once and never asks,
    // so stopQuestions stays 0.
    whileRunning([&] { window->bCancel->click(); });
    window->bCheckClick();
    EXPECT_EQ(stopQuestions, 0);
    const auto lines = logLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Continue on FEATURE_2.EVO"), lines.end());
}

TEST_F(ClickThrough, ErrorsShowInTheErrorBox) {
    // No sample disc is written here, so the dropped path does not exist. Only the start of the
    // message is checked, because the reason after it is worded by the platform.
    window->dropFiles({QString::fromStdString((dir.path() / "MISSING.EVO").string())});
    window->bCheckClick();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Cannot open file \"")) << errors[0].toStdString();
    EXPECT_FALSE(window->bCheck->isEnabled()) << "until a source is chosen again";
    EXPECT_TRUE(window->bbEVO->isEnabled());
}

TEST_F(ClickThrough, ClosingDuringACommandEndsAfterIt) {
    chooseSample(20);
    QStringList notes;
    whileRunning([&] {
        // close() during the pass saves the settings at once but keeps the window open until the
        // command ends. The nested timer checks that the status still says so at a later chance.
        window->close();
        EXPECT_TRUE(window->isVisible()) << "the window stays while the command runs";
        EXPECT_TRUE(QFile::exists(settingsFile)) << "the settings are saved at once";
        notes << window->shownStatusText(0);
        // Still there at the pass's next chance, after more progress, and the
        // remaining time with it.
        whileRunning([&] {
            notes << window->shownStatusText(0);
            EXPECT_TRUE(window->shownStatusText(1).contains(
                QRegularExpression("Remaining time: \\d+:\\d\\d:\\d\\d$")));
        });
    });
    window->bCheckClick();
    // There is one note from each timer, and both show the same text.
    EXPECT_EQ(notes.join('|').toStdString(),
              " Closing when the command ends| Closing when the command ends")
        << "the status bar says why the window stays";
    EXPECT_FALSE(window->isVisible());
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Continue on FEATURE_2.EVO"), lines.end())
        << "the command ran to its end";
}

// At the smallest window a rebuild's progress, which names the file too,
// keeps its remaining time in view.
TEST_F(ClickThrough, RebuildProgressKeepsItsRemainingTimeAtTheSmallestWindow) {
    chooseSample(20);
    state->options.cbContinue = false;
    window->bCheck->click();
    // 370 by 380 is the window's outer minimum, the same floor that designOuterSize in the
    // settings tests uses.
    ASSERT_EQ(window->frameGeometry().size(), QSize(370, 380));
    QString activity, progress;
    whileRunning([&] {
        activity = window->statusPanelText(0);
        progress = window->shownStatusText(1);
    });
    window->bRebuild->click();
    EXPECT_EQ(activity, " Rebuilding FEATURE_1.EVO");
    EXPECT_TRUE(progress.contains(QRegularExpression("Remaining time: \\d+:\\d\\d:\\d\\d$")))
        << progress.toStdString();
}

// A keyboard user starts "Read EVO" with Return and finds the focus back on
// the button when it ends, though the button was off while it ran.
TEST_F(ClickThrough, TheFocusComesBackToTheButtonAfterItsCommand) {
    chooseSample(8);
    // TabFocusReason gives bCheck the keyboard focus as a Tab would, so the Return from pressKey
    // goes to it.
    window->bCheck->setFocus(Qt::TabFocusReason);
    QWidget* duringTheCommand = nullptr;
    whileRunning([&] { duringTheCommand = window->focusWidget(); });
    pressKey(Qt::Key_Return);
    EXPECT_EQ(logLines(), golden("read_evo_sample_disc.txt"));
    // While the command runs, the disabled button does not hold the focus. Once the command ends,
    // the focus is put back on bCheck.
    EXPECT_NE(duringTheCommand, window->bCheck);
    EXPECT_EQ(window->focusWidget(), window->bCheck);
}

}  // namespace
}  // namespace tarnwick::ui
