/*
 * Tests how the main window reads its settings when shown or activated and writes them when
 * closed, using WindowFixture's window and its settings file. restart() builds a second fixture
 * over the same file, acting as a later run of the program, so a test can change values, close,
 * and check what the next window reads. Values can also be written through settings() before the
 * window is shown. That is how the missing, wrongly typed, unactivated and maximised cases are set
 * up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

#include "tests/ui/window_fixture.h"

namespace tarnwick::ui {
namespace {

using test::WindowFixture;

class Settings : public testing::Test, public WindowFixture {
  protected:
    // A second run of the program over the same settings.
    std::unique_ptr<WindowFixture> restart() {
        // settingsFile is set before showWindow, so the new window reads the file the first one
        // wrote.
        auto next = std::make_unique<WindowFixture>();
        next->settingsFile = settingsFile;
        next->showWindow();
        next->window->FormActivate();
        return next;
    }
};

// The design's sixteen values, and the two options for muxing beside them.
const QStringList kAllValues = {"WindowState",    "Top",         "Left",        "Width",
                                "Height",         "TreeWidth",   "AudioExt",    "VideoExt",
                                "SubExt",         "Workdir",     "EVOdir",      "XPLdir",
                                "Continue",       "FastCheck",   "CountFrames", "Details",
                                "FilesForMuxing", "MkvmergeJob", "MatroskaFile"};

// The design's client area, or the outer minimum where the frame is thin.
QSize designOuterSize(const TfMain& window) {
    // frame is what the window system adds around the client area. For example, a frame of 8 by 30
    // turns 362 by 346 into 370 by 376, and expandedTo then raises the height to 380.
    const QSize frame = window.frameGeometry().size() - window.size();
    return (QSize(362, 346) + frame).expandedTo(QSize(370, 380));
}

TEST_F(Settings, FirstRunKeepsTheDesignAndTheFirstCloseWritesEveryValue) {
    showWindow();
    window->FormActivate();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(window->frameGeometry().size(), designOuterSize(*window));
    EXPECT_EQ(window->eAudioExt->text(), "mpa");
    // Activation replaces the boxes' design caption, "Audio stream", which the unactivated test
    // still sees.
    EXPECT_EQ(window->cbAudio[0]->text(), "No audio stream") << "the activation resets the boxes";
    window->close();
    auto stored = settings();
    QStringList keys = stored->allKeys();
    // Both lists are sorted, so the comparison ignores the order in which the keys come back.
    keys.sort();
    QStringList expected = kAllValues;
    expected.sort();
    EXPECT_EQ(keys, expected);
    // 0 is the normal window state, while the maximised test expects 2.
    EXPECT_EQ(stored->value("WindowState").toInt(), 0);
    EXPECT_EQ(stored->value("Width").toInt(), window->frameGeometry().width());
    EXPECT_EQ(stored->value("TreeWidth").toInt(), 96);
    EXPECT_EQ(stored->value("Continue").toInt(), 1);
    EXPECT_EQ(stored->value("FilesForMuxing").toInt(), 0) << "the muxing options start unticked";
    EXPECT_EQ(stored->value("MkvmergeJob").toInt(), 0);
    EXPECT_EQ(stored->value("MatroskaFile").toInt(), 0);
    EXPECT_EQ(stored->value("VideoExt").toString(), "mpv");
}

TEST_F(Settings, ValuesSurviveARestart) {
    showWindow();
    window->FormActivate();
    window->resize(500, 420);
    window->move(30, 40);
    window->setTreeWidth(140);
    window->eAudioExt->setText("ac3");
    window->eVideoExt->setText("vc1");
    window->eSubExt->setText("sp");
    window->eWorkdir->setText("/films/out");
    // FastCheck and Details start ticked, so these clicks untick them, while the muxing boxes
    // start unticked and get ticked.
    window->cbFastCheck->click();
    window->cbDetails->click();
    window->cbFilesForMuxing->click();
    window->cbMatroskaFile->click();
    state->names.EVOdir = "/media/disc/HVDVD_TS/";
    state->names.XPLdir = "/media/disc/ADV_OBJ/";
    // Lets the pending resize and move be handled before the close saves the geometry.
    QApplication::processEvents();
    window->close();

    auto next = restart();
    TfMain& again = *next->window;
    EXPECT_TRUE(next->errors.empty());
    EXPECT_EQ(again.frameGeometry(), window->frameGeometry()) << "the outer geometry";
    EXPECT_EQ(again.treeWidth(), 140);
    EXPECT_EQ(again.eAudioExt->text(), "ac3");
    EXPECT_EQ(again.eVideoExt->text(), "vc1");
    EXPECT_EQ(again.eSubExt->text(), "sp");
    EXPECT_EQ(again.eWorkdir->text(), "/films/out");
    EXPECT_EQ(next->state->options.eAudioExt, "ac3") << "the model follows the controls";
    EXPECT_TRUE(again.cbContinue->isChecked());
    EXPECT_FALSE(again.cbFastCheck->isChecked());
    EXPECT_FALSE(next->state->options.cbFastCheck);
    EXPECT_FALSE(again.cbDetails->isChecked());
    EXPECT_TRUE(again.cbFilesForMuxing->isChecked());
    EXPECT_TRUE(next->state->options.cbFilesForMuxing);
    EXPECT_FALSE(again.cbMkvmergeJob->isChecked());
    EXPECT_TRUE(again.cbMatroskaFile->isChecked());
    EXPECT_TRUE(next->state->options.cbMatroskaFile);
    EXPECT_EQ(next->state->names.EVOdir, "/media/disc/HVDVD_TS/");
    EXPECT_EQ(next->state->names.XPLdir, "/media/disc/ADV_OBJ/");
}

// A window manager may show the window without giving it the focus. The
// settings are read all the same, before the window appears, so that the close
// saves what was read, not the design's defaults.
TEST_F(Settings, SettingsSurviveAStartWithoutActivation) {
    {
        // Ending this block drops the settings object, so the values are written before the window
        // reads the file.
        auto stored = settings();
        stored->setValue("Width", 480);
        stored->setValue("Height", 400);
        stored->setValue("Top", 30);
        stored->setValue("Left", 40);
        stored->setValue("TreeWidth", 150);
        stored->setValue("AudioExt", "ac3");
        stored->setValue("Workdir", "/films/out");
        stored->setValue("EVOdir", "/media/disc/HVDVD_TS/");
        stored->setValue("Details", 0);
    }
    // Shown, and closed before the window system's activation could arrive.
    window->show();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->cbAudio[0]->text(), "Audio stream") << "no activation reset the boxes";
    EXPECT_EQ(window->eAudioExt->text(), "ac3") << "read before the window appeared";
    EXPECT_FALSE(window->cbDetails->isChecked());
    EXPECT_EQ(window->treeWidth(), 150);
    window->close();

    auto stored = settings();
    EXPECT_EQ(stored->value("Width").toInt(), 480);
    EXPECT_EQ(stored->value("Height").toInt(), 400);
    EXPECT_EQ(stored->value("Top").toInt(), 30);
    EXPECT_EQ(stored->value("Left").toInt(), 40);
    EXPECT_EQ(stored->value("TreeWidth").toInt(), 150);
    EXPECT_EQ(stored->value("AudioExt").toString(), "ac3");
    EXPECT_EQ(stored->value("Workdir").toString(), "/films/out");
    EXPECT_EQ(stored->value("EVOdir").toString(), "/media/disc/HVDVD_TS/");
    EXPECT_EQ(stored->value("Details").toInt(), 0);
    // Continue had no stored value, so the close writes the shown default, 1.
    EXPECT_EQ(stored->value("Continue").toInt(), 1) << "absent values are written as shown";
}

TEST_F(Settings, AWindowNeverShownWritesNothing) {
    {
        auto stored = settings();
        stored->setValue("AudioExt", "ac3");
    }
    // The window was never shown, so the close writes nothing, and the value written beforehand
    // stays the only key.
    window->close();
    auto stored = settings();
    EXPECT_EQ(stored->allKeys(), QStringList{"AudioExt"});
    EXPECT_EQ(stored->value("AudioExt").toString(), "ac3");
}

TEST_F(Settings, AMaximisedCloseKeepsTheEarlierGeometry) {
    {
        auto stored = settings();
        stored->setValue("Top", 11);
        stored->setValue("Left", 22);
        stored->setValue("Width", 480);
        stored->setValue("Height", 400);
    }
    showWindow();
    window->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    window->close();
    auto stored = settings();
    // 2 records the maximised state, while Top, Left, Width and Height keep the normal geometry
    // written beforehand.
    EXPECT_EQ(stored->value("WindowState").toInt(), 2);
    EXPECT_EQ(stored->value("Top").toInt(), 11);
    EXPECT_EQ(stored->value("Left").toInt(), 22);
    EXPECT_EQ(stored->value("Width").toInt(), 480);
    EXPECT_EQ(stored->value("Height").toInt(), 400);

    auto next = restart();
    EXPECT_TRUE(next->window->windowState() & Qt::WindowMaximized);
    next->window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    // QRect takes x, y, width, height, so Left 22 is x and Top 11 is y.
    EXPECT_EQ(next->window->frameGeometry(), QRect(22, 11, 480, 400))
        << "the earlier normal geometry comes back";
}

TEST_F(Settings, MissingValuesKeepTheirDefaultsAndAnyNumberIsTrue) {
    {
        auto stored = settings();
        stored->setValue("VideoExt", "m2v");
        // 5 reads as ticked, since any non-zero number counts as true, and 0 reads as unticked.
        stored->setValue("Continue", 5);
        stored->setValue("FastCheck", 0);
    }
    showWindow();
    window->FormActivate();
    EXPECT_EQ(window->eVideoExt->text(), "m2v");
    EXPECT_EQ(window->eSubExt->text(), "sup") << "a deleted value keeps its default";
    EXPECT_TRUE(window->cbContinue->isChecked());
    EXPECT_FALSE(window->cbFastCheck->isChecked());
    EXPECT_EQ(window->frameGeometry().size(), designOuterSize(*window));
}

TEST_F(Settings, AValueOfTheWrongTypeStopsTheRead) {
    {
        auto stored = settings();
        stored->setValue("Width", 500);
        stored->setValue("AudioExt", "dts");
        stored->setValue("Workdir", "/out");
        // Values read before Continue, such as AudioExt and Workdir, are applied. Details, read
        // after it, keeps its ticked default.
        stored->setValue("Continue", "yes");  // not a number
        stored->setValue("Details", 0);
    }
    window->show();
    window->FormActivate();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid data type for 'Continue'");
    EXPECT_EQ(window->eAudioExt->text(), "dts") << "values before it are applied";
    EXPECT_EQ(window->eWorkdir->text(), "/out");
    EXPECT_TRUE(window->cbDetails->isChecked()) << "values after it are not";
    EXPECT_EQ(window->cbAudio[0]->text(), "Audio stream") << "the box reset does not run";
    // A second activation adds no error, because the read and reset run only on the first.
    window->FormActivate();
    EXPECT_EQ(errors.size(), 1u) << "the window is activated once";
}

}  // namespace
}  // namespace tarnwick::ui
