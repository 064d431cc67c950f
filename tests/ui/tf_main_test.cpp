/*
 * Drives the main window through gtest, with WindowFixture supplying the window, its state model,
 * recorded file-dialog and stop-question answers, and helpers for drops and key presses. gtest
 * builds a fresh fixture for each TEST_F. The tests check the design layout at start and how
 * geometry follows resizing and the window frame. They check that check boxes and option edits
 * write straight into the state model, and that dropped or browsed files fill the EVO and XPL
 * edits. Others cover status panels, tooltips of cut captions, the Tab order, key activation of
 * buttons and the cancel question; tests that need geometry, focus or hit testing show the window
 * first.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <filesystem>

#include "tests/ui/window_fixture.h"

namespace tarnwick::ui {
namespace {

using test::WindowFixture;

// Each test gets a new instance; the names used unqualified below, such as window, state,
// dialogAnswer, dialogRequests, stopAnswer, dropOn and pressKey, come from WindowFixture rather
// than from testing::Test.
class Window : public testing::Test, public WindowFixture {};

// Every control of the window: its name, text, hint, state at start and
// place in the design client area.
TEST_F(Window, ControlsAtStart) {
    // One expected row per control: the objectName looked up with findChild, the visible text, the
    // tooltip, the enabled state and the design rectangle.
    struct Control {
        const char* name;
        QString text;
        QString hint;
        bool enabled;
        QRect place;  // empty: not checked
    };
    // geometry() is relative to each widget's parent, so rows for widgets on a page, like
    // eVideoExt at 182,16, are measured inside that page rather than the window.
    const Control controls[] = {
        {"eEVOfile", "", "Drop here the source EVO file", true, {8, 8, 249, 21}},
        {"bbEVO", "", "Browse an EVO file", true, {263, 6, 25, 25}},
        {"bCheck",
         "Read EVO",
         "Read the source EVO file to detect streams",
         false,
         {294, 7, 60, 25}},
        {"eXPLfile", "", "Drop here the VPLST000.XPL", true, {8, 40, 249, 21}},
        {"bbXPL", "", "Browse the HD DVD disc's VPLST000.XPL", true, {263, 38, 25, 25}},
        {"bReadXPL",
         "Read XPL",
         "Read the XPL file to detect stream infos",
         false,
         {294, 38, 60, 25}},
        {"PageControl", "", "", true, {8, 69, 346, 219}},
        {"bDemux", "Demux", "Demux the source EVO to streams", false, {8, 294, 60, 25}},
        {"bRebuild", "Rebuild", "", true, {74, 294, 60, 25}},
        {"imLogo", "", "HD DVD logo :-)", true, {153, 292, 125, 31}},
        {"bCancel", "Cancel", "You can stop the actual process", false, {294, 294, 60, 25}},
        {"eVideoExt", "mpv", "", true, {182, 16, 38, 21}},
        {"eAudioExt", "mpa", "", true, {226, 16, 38, 21}},
        {"eSubExt", "sup", "", true, {270, 16, 38, 21}},
        // The folder edit gives way to a browse button at its end.
        {"eWorkdir", "", "", true, {84, 45, 197, 21}},
        {"bbWorkdir", "", "Browse the output folder", true, {285, 44, 23, 23}},
        {"lVideoExt", "Extensions (video, audio, subtitle)", "", true, {}},
        {"lWorkdir", "Output folder", "", true, {}},
        {"cbContinue",
         "Continue with second  EVO",
         "Demux continues with e.g. FEATURE_2.EVO if it exists",
         true,
         {3, 84, 149, 17}},
        {"cbFastCheck",
         "Fast EVO checking",
         "Read EVO checks only the first ~300 MB of the file",
         true,
         {3, 107, 112, 17}},
        {"cbCountFr", "Count frames", "", true, {3, 130, 91, 17}},
        {"cbDetails",
         "Detailed info",
         "Detailed information about streams",
         true,
         {3, 153, 85, 17}},
        // (check boxes may grow to the right to fit a font wider than the design's)
        {"gbFile", "", "", true, {3, 0, 320, 78}},
        {"tvXPL", "", "Infos from your XPL file", true, {}},
        {"mXPL", "", "This is your XPL file (part of it)", true, {}},
        {"mMessage", "", "", true, {}},
    };
    // The window is shown first so that sizes and positions are the ones applied on show.
    window->show();
    EXPECT_EQ(window->windowTitle(), "Tarnwick 0.616 (based on Veldrin's demux 0.6)");
    // window->size() excludes the frame, so 362 by 346 is the design's client area.
    EXPECT_EQ(window->size(), QSize(362, 346));
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        // A missing control ends the whole test here, since ASSERT returns from the test body.
        auto* widget = window->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        // Buttons, line edits and labels carry a text; any other widget keeps the empty string, so
        // its row must hold "" as text.
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            text = edit->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(widget->toolTip(), c.hint);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        // An empty QRect in the row, the {} entries, skips the geometry check.
        if (!c.place.isEmpty()) {
            const QRect place = widget->geometry();
            EXPECT_EQ(place.topLeft(), c.place.topLeft());
            EXPECT_EQ(place.height(), c.place.height());
            // Check boxes need only reach the design width, since a wider font may stretch them;
            // every other control must match the width exactly.
            if (qobject_cast<QCheckBox*>(widget) != nullptr) {
                EXPECT_GE(place.width(), c.place.width());
            } else {
                EXPECT_EQ(place.width(), c.place.width());
            }
        }
    }
    // All four option boxes start ticked.
    for (auto* option :
         {window->cbContinue, window->cbFastCheck, window->cbCountFr, window->cbDetails}) {
        EXPECT_TRUE(option->isChecked());
    }
    EXPECT_TRUE(window->eEVOfile->isReadOnly());
    EXPECT_TRUE(window->eXPLfile->isReadOnly());
    EXPECT_EQ(window->eVideoExt->maxLength(), 5);
    EXPECT_TRUE(window->bDemux->font().bold());
    // The logo pixmap must load and match the 125 by 31 size of imLogo's place in the table.
    EXPECT_FALSE(window->imLogo->pixmap().isNull()) << "the logo decodes";
    EXPECT_EQ(window->imLogo->pixmap().size(), QSize(125, 31));
    EXPECT_FALSE(window->bbEVO->icon().isNull());
    EXPECT_FALSE(window->eWorkdir->isReadOnly()) << "the folder can still be typed";

    // Each row gives page objectName, tab text and tab tooltip in tab order; the loop below checks
    // all six indexes.
    const char* pages[][3] = {
        {"tsStatus", "Status", ""},
        {"tsVideo", "Video", "Check the desired video stream"},
        {"tsAudio", "Audio", "Check the desired audio streams"},
        {"tsSubpicture", "Subpicture", "Check the desired subpicture streams"},
        {"tsXPL", "XPL", ""},
        {"tsOption", "Options", ""}};
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(window->PageControl->widget(index)->objectName(), pages[index][0]);
        EXPECT_EQ(window->PageControl->tabText(index), pages[index][1]);
        EXPECT_EQ(window->PageControl->tabToolTip(index), pages[index][2]);
    }
    // The Status page is the one shown at start.
    EXPECT_EQ(window->PageControl->currentIndex(), 0);

    // At start both panels show their text after a leading space, and the status bar's tooltip
    // repeats panel 1 with that space.
    EXPECT_EQ(window->statusPanelText(0), " Ready");
    EXPECT_EQ(window->statusPanelText(1), " Select or drop an EVO file to demux");
    EXPECT_EQ(window->statusPanelWidth(0), 40);
    EXPECT_EQ(window->statusPanelWidth(1), 50);
    EXPECT_EQ(window->StatusBar->toolTip(), " Select or drop an EVO file to demux");

    // Collects the top-level captions of the XPL tree in order.
    QStringList tree;
    for (int i = 0; i < window->tvXPL->topLevelItemCount(); ++i) {
        tree << window->tvXPL->topLevelItem(i)->text(0);
    }
    EXPECT_EQ(tree, (QStringList{"Video", "Audio", "Subpicture", "Chapter"}));
    EXPECT_EQ(window->tvXPL->indentation(), 19);
    EXPECT_EQ(window->treeWidth(), 96);
}

// On X11 a display name of the application would be appended to every
// caption; the program sets none, and its boxes carry the program's title.
TEST_F(Window, TitleBarsShowTheirCaptionAlone) {
    EXPECT_EQ(window->windowTitle(), "Tarnwick 0.616 (based on Veldrin's demux 0.6)");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName())
        << "no display name of its own";
    EXPECT_EQ(QGuiApplication::desktopFileName(), "tarnwick") << "the task bar's name";

    // A second window on the same state that shows the platform's real message boxes; it copies
    // openSettings from the fixture's window.
    TfMain plain(*state);  // with the platform's boxes
    plain.openSettings = window->openSettings;
    QStringList titles;
    // confirmStop and showError block in a modal loop, so the answer is queued beforehand: the
    // zero-delay timer fires inside that loop, records the active box's title and closes the box
    // with Escape.
    auto answerTheBox = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            titles << box->windowTitle();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        });
    };
    answerTheBox();
    EXPECT_FALSE(plain.confirmStop()) << "Escape answers No";
    answerTheBox();
    plain.showError("Cannot open file");
    // Both the question and the error box carry the program's short title.
    EXPECT_EQ(titles, (QStringList{"HD DVD Tarnwick", "HD DVD Tarnwick"}));
}

TEST_F(Window, StreamBoxesAtStart) {
    // Tops of the eight rows: boxes 0 to 7 sit in the left column at x 9 and boxes 8 to 15 in the
    // right column at x 165, each 140 by 17, so box 11 lies at 165,75 since 11 % 8 is 3.
    const int tops[8] = {9, 31, 53, 75, 98, 120, 142, 165};
    for (int k = 0; k < 16; ++k) {
        const int left = k < 8 ? 9 : 165;
        const QRect place(left, tops[k % 8], 140, 17);
        // Audio and subpicture names use two digits, so k = 3 gives cbAudio03. Video names use one
        // digit and exist only for 0 to 7.
        const QString two = QString("%1").arg(k, 2, 10, QChar('0'));
        auto* audio = window->findChild<QCheckBox*>("cbAudio" + two);
        auto* sub = window->findChild<QCheckBox*>("cbSub" + two);
        ASSERT_TRUE(audio && sub);
        EXPECT_EQ(audio->text(), "Audio stream");
        EXPECT_EQ(sub->text(), "Subpicture");
        EXPECT_EQ(audio->geometry(), place);
        EXPECT_EQ(sub->geometry(), place);
        EXPECT_FALSE(audio->isEnabled() || sub->isEnabled());
        EXPECT_EQ(audio->toolTip(), "");
        // Only cbSub00 starts without the subpicture hint.
        EXPECT_EQ(sub->toolTip(), k == 0 ? "" : "Check the desired subpicture streams");
        if (k < 8) {
            auto* video = window->findChild<QCheckBox*>(QString("cbVideo%1").arg(k));
            ASSERT_NE(video, nullptr);
            EXPECT_EQ(video->text(), "Video stream");
            EXPECT_EQ(video->geometry(), place);
        }
    }
}

// At the design size every text fits its control.
TEST_F(Window, NothingIsClippedAtTheDesignSize) {
    window->show();
    // A box's sizeHint is the width its text needs; a narrower box would cut the caption.
    for (auto* box : window->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    }
    for (auto* button : window->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The text advance plus 8 pixels must fit, leaving room for the button's margins.
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_LE(text + 8, button->width()) << button->text().toStdString();
    }
    // Labels end before the edits that follow them on the same line.
    auto* extensionLabel = window->findChild<QLabel*>("lVideoExt");
    auto* folderLabel = window->findChild<QLabel*>("lWorkdir");
    EXPECT_LE(extensionLabel->x() + extensionLabel->sizeHint().width(), window->eVideoExt->x());
    EXPECT_LE(folderLabel->x() + folderLabel->sizeHint().width(), window->eWorkdir->x());
    // The longest captions "Read EVO" may give fit the stream boxes.
    QCheckBox probe("Ext.Subpicture.12");
    // The probe takes a stream box's font, so its sizeHint is what cbSub12 would need for that
    // caption; 140 is the stream boxes' width from StreamBoxesAtStart.
    probe.setFont(window->cbSub[12]->font());
    EXPECT_LE(probe.sizeHint().width(), 140);
}

TEST_F(Window, LogoFollowsTheOuterWidth) {
    showWindow();
    // The window system of the tests draws a frame around the window, as a
    // window manager does.
    const QSize frame = window->frameGeometry().size() - window->size();
    ASSERT_GT(frame.width(), 0);
    // Each pair fits a logo x of outerWidth / 2 - 63, the rule the maximised check uses. 500 gives
    // 187 and 800 gives 337, while 433 / 2 rounds down to 216, so 433 gives 153 as 432 does.
    for (auto [width, left] : {std::pair{432, 153}, {433, 153}, {500, 187}, {800, 337}}) {
        window->resize(width - frame.width(), 400);
        QApplication::processEvents();
        ASSERT_EQ(window->outerWidth(), width);
        EXPECT_EQ(window->imLogo->x(), left) << width;
    }
    window->resize(500 - frame.width(), 446);
    QApplication::processEvents();
    // grown is how much wider the client is than the design's 362.
    const int grown = window->width() - 362;
    // A client 446 high is 100 over the design's 346, so the logo moves from y 292 to 392, bCancel
    // and bDemux from 294 to 394, and the page control grows from 219 to 319 high. bCancel's x and
    // the widths of the page control and eEVOfile grow by grown.
    EXPECT_EQ(window->imLogo->y(), 292 + window->height() - 346) << "the logo follows the bottom";
    EXPECT_EQ(window->bCancel->geometry(), QRect(294 + grown, 394, 60, 25));
    EXPECT_EQ(window->PageControl->geometry(), QRect(8, 69, 346 + grown, 319));
    EXPECT_EQ(window->eEVOfile->geometry(), QRect(8, 8, 249 + grown, 21));
    EXPECT_EQ(window->bDemux->geometry(), QRect(8, 394, 60, 25));

    // A maximised window loses its frame: the rule counts the outer width,
    // which is now the screen's.
    window->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    // When maximised the outer width is the screen's available width, so the logo sits at screen /
    // 2 - 63.
    const int screen = window->screen()->availableGeometry().width();
    ASSERT_EQ(window->outerWidth(), screen);
    EXPECT_EQ(window->imLogo->x(), screen / 2 - 63);
    window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    // Restoring returns to the outer width of 500 set before, where the rule gives 187.
    EXPECT_EQ(window->imLogo->x(), 187) << "back to the normal width of 500";
}

TEST_F(Window, TheOuterWindowIsNoSmallerThanTheDesignMinimum) {
    showWindow();
    // Right after showWindow the outer size is 370 by 380, the minimum.
    EXPECT_EQ(window->frameGeometry().size(), QSize(370, 380))
        << "the design's client area with this frame is below the minimum: the window starts "
           "at the minimum";
    // A request below the minimum is clamped back to it.
    window->resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(window->frameGeometry().size(), QSize(370, 380));
    window->resize(600, 500);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(600, 500)) << "above the minimum the size is free";
}

TEST_F(Window, TickingBoxesSwitchesDemux) {
    window->show();
    // Boxes are enabled through the model and pushed to the widgets by syncFromModel; click then
    // toggles both the widget and the model.
    state->boxes.at(StreamKind::Audio, 3).enabled = true;
    window->syncFromModel();
    window->cbAudio[3]->click();
    EXPECT_TRUE(state->boxes.at(StreamKind::Audio, 3).checked)
        << "a click reaches the model at once";
    EXPECT_TRUE(window->bDemux->isEnabled());
    // With no box ticked any more, bDemux turns off.
    window->cbAudio[3]->click();
    EXPECT_FALSE(window->bDemux->isEnabled());

    // A box that Resetcbs disabled still counts while it is ticked.
    window->cbAudio[3]->click();
    // syncFromModel must follow Resetcbs to carry the reset into the widgets.
    state->boxes.Resetcbs();
    window->syncFromModel();
    EXPECT_FALSE(window->cbAudio[3]->isEnabled());
    EXPECT_TRUE(window->cbAudio[3]->isChecked());
    EXPECT_EQ(window->cbAudio[3]->text(), "No audio stream");
    EXPECT_TRUE(window->bDemux->isEnabled());
}

TEST_F(Window, OptionsReachTheModelAtOnce) {
    // cbFastCheck starts ticked, so one click writes false; the edits write on each setText with
    // no confirm step.
    window->cbFastCheck->click();
    EXPECT_FALSE(state->options.cbFastCheck);
    window->eAudioExt->setText("ac3");
    EXPECT_EQ(state->options.eAudioExt, "ac3");
    window->eWorkdir->setText("/tmp/out");
    EXPECT_EQ(state->options.eWorkdir, "/tmp/out");
}

TEST_F(Window, DroppedFiles) {
    const QString evo = "/media/disc/HVDVD_TS/FEATURE_1.evo";
    showWindow();
    QWidget* log = window->mMessage;
    // dropOn returns the action the window accepted; a file that is not a source is accepted but
    // changes no edit and leaves bCheck off.
    EXPECT_EQ(dropOn(log, {"/notes/readme.txt"}), Qt::CopyAction)
        << "any file may be dropped, and a drop only names it";
    EXPECT_EQ(window->eEVOfile->text(), "");
    EXPECT_FALSE(window->bCheck->isEnabled());

    // Only the first of two files counts. The playlist path swaps the HVDVD_TS folder for ADV_OBJ
    // and names VPLST000.XPL, and EVObase is the file name without its extension.
    dropOn(log, {evo, "/other/FEATURE_2.EVO"});
    EXPECT_EQ(window->eEVOfile->text(), evo) << "the first file, extension compared upper-cased";
    EXPECT_EQ(window->eXPLfile->text(), "/media/disc/ADV_OBJ/VPLST000.XPL");
    EXPECT_TRUE(window->bCheck->isEnabled());
    EXPECT_TRUE(window->bReadXPL->isEnabled());
    EXPECT_EQ(state->names.EVObase, "FEATURE_1");

    // The reverse derivation: a playlist in ADV_OBJ sets EVOdir to the sibling HVDVD_TS folder and
    // leaves the chosen source in place.
    dropOn(log, {"/other/disc/ADV_OBJ/VPLST000.XPL"});
    EXPECT_EQ(window->eXPLfile->text(), "/other/disc/ADV_OBJ/VPLST000.XPL");
    EXPECT_EQ(state->names.EVOdir, "/other/disc/HVDVD_TS/");
    EXPECT_EQ(window->eEVOfile->text(), evo);

    // A source outside the HVDVD_TS layout leaves only the bare playlist name.
    dropOn(log, {"/dvd/VIDEO_TS/VTS_01_1.VOB"});
    EXPECT_EQ(window->eEVOfile->text(), "/dvd/VIDEO_TS/VTS_01_1.VOB");
    EXPECT_EQ(window->eXPLfile->text(), "VPLST000.XPL");
    EXPECT_EQ(window->mMessage->toPlainText(), "") << "no drop typed its address";
}

// Wherever a file lands, on any page, on an edit, a memo, the tree, a box, a
// button or the page itself, the window chooses it and nothing is typed.
TEST_F(Window, ADropOnAnyWidgetChoosesTheFileAndTypesNothing) {
    showWindow();
    // Every edit and memo holds a text, so that an insertion shows anywhere.
    window->eWorkdir->setText("/out");
    window->mMessage->setPlainText("log");
    window->mXPL->setPlainText("xpl");
    int drops = 0;
    // Each page is shown in turn so that its widgets become visible and can be dropped on.
    for (int page = 0; page < window->PageControl->count(); ++page) {
        window->showPage(page);
        QApplication::processEvents();
        // Every child plus the window itself is a drop target.
        QList<QWidget*> targets = window->findChildren<QWidget*>();
        targets << window.get();
        for (QWidget* target : targets) {
            // Skips hidden widgets and those that belong to another top-level window.
            if (!target->isVisible() || target->window() != window.get()) {
                continue;
            }
            // A target counts only if a hit test at its centre lands on it or one of its children;
            // otherwise a drop there would reach another widget.
            const QPoint point = target->mapTo(window.get(), target->rect().center());
            QWidget* hit = window->childAt(point);
            if (target != window.get() && hit != target && !target->isAncestorOf(hit)) {
                continue;  // covered by another widget
            }
            SCOPED_TRACE(target->objectName().toStdString() + " " +
                         target->metaObject()->className() + " on page " + std::to_string(page));
            const QStringList before = editTexts();
            // Each drop names a new source, so the eEVOfile check shows that this drop took
            // effect.
            const QString source = QString("/disc%1/HVDVD_TS/FEATURE_1.EVO").arg(++drops);
            EXPECT_EQ(dropOn(target, {source}), Qt::CopyAction);
            EXPECT_EQ(window->eEVOfile->text(), source);
            QStringList after = editTexts();
            // Both lists drop the values of eEVOfile and eXPLfile but keep their names, so only
            // those two may change. Text that a drop typed into any other edit fails the
            // comparison.
            after.replaceInStrings(QRegularExpression("^(eEVOfile|eXPLfile)=.*"), "\\1");
            QStringList expected = before;
            expected.replaceInStrings(QRegularExpression("^(eEVOfile|eXPLfile)=.*"), "\\1");
            EXPECT_EQ(after, expected);
        }
    }
    // More than 40 counted drops show that the walk reached the page widgets, not just the window.
    EXPECT_GT(drops, 40) << "every page and its widgets were tried";
    // The named widgets must still exist after all the drops.
    for (const char* name : {"mMessage", "mXPL", "tvXPL", "eWorkdir", "eVideoExt", "eXPLfile",
                             "tsStatus", "tsVideo", "tsOption", "cbDetails", "bRebuild"}) {
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    }
}

// Text dragged inside the window stays with the widgets: only files are the
// window's.
TEST_F(Window, PlainTextDragsAreLeftToTheEdits) {
    showWindow();
    window->showPage(5);
    QApplication::processEvents();
    // Only text and no URLs, so the window's file handling must not take this drag.
    QMimeData text;
    text.setText("m2v");
    // Events go to the QWindow handle, as they would from the platform, so Qt routes them to the
    // widget under the point.
    QWindow* handle = window->windowHandle();
    const QPoint point = window->eVideoExt->mapTo(window.get(), window->eVideoExt->rect().center());
    QDragEnterEvent enter(point, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    // An accepted move means eVideoExt, under the point on the Options page, took the text drag.
    EXPECT_TRUE(move.isAccepted()) << "the edit takes text as before";
    // The leave closes the drag that the enter opened.
    QDragLeaveEvent leave;
    QApplication::sendEvent(handle, &leave);
}

TEST_F(Window, BrowseButtonsAdoptTheChosenOrTheEarlierFile) {
    // An empty dialogAnswer acts as a cancelled dialog; dialogRequests records every dialog the
    // window asked for.
    dialogAnswer = "";
    window->bbEVOClick();
    EXPECT_EQ(window->eEVOfile->text(), "");
    EXPECT_FALSE(window->bCheck->isEnabled()) << "a cancel before any choice leaves it off";
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(dialogRequests[0].kind, FileDialogRequest::Kind::Source);
    EXPECT_EQ(dialogRequests[0].title, "Choose the EVO file to demux");
    dialogAnswer = "/media/disc/HVDVD_TS/FEATURE_1.EVO";
    window->bbEVOClick();
    EXPECT_TRUE(window->bCheck->isEnabled());
    dialogAnswer = "";
    // A later cancel keeps the earlier file; the request opens in that file's folder and offers
    // its name.
    window->bbEVOClick();
    EXPECT_EQ(window->eEVOfile->text(), "/media/disc/HVDVD_TS/FEATURE_1.EVO");
    EXPECT_EQ(dialogRequests.back().startFolder, "/media/disc/HVDVD_TS/");
    EXPECT_EQ(dialogRequests.back().offeredFile, "FEATURE_1.EVO");
    // Choosing a playlist also sets EVOdir from it.
    dialogAnswer = "/x/ADV_OBJ/VPLST000.XPL";
    window->bbXPLClick();
    EXPECT_EQ(state->names.EVOdir, "/x/HVDVD_TS/");
    EXPECT_EQ(dialogRequests.back().kind, FileDialogRequest::Kind::Playlist);
    // The playlist request carries an empty title, leaving the platform's default.
    EXPECT_EQ(dialogRequests.back().title, "") << "the system's default title";
}

// After a source on a disc is chosen, the playlist dialog opens in the
// disc's ADV_OBJ folder offering VPLST000.XPL, and Escape keeps that file.
TEST_F(Window, ThePlaylistDialogStartsWithTheDerivedPlaylist) {
    showWindow();
    // The drop derives the playlist path that the dialog then starts with.
    dropOn(window->mMessage, {"/media/disc/HVDVD_TS/FEATURE_1.EVO"});
    dialogAnswer = "";
    // With a cancelled answer, the derived playlist stays in eXPLfile and bReadXPL is on.
    window->bbXPLClick();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(dialogRequests[0].startFolder, "/media/disc/ADV_OBJ/");
    EXPECT_EQ(dialogRequests[0].offeredFile, "VPLST000.XPL");
    EXPECT_EQ(window->eXPLfile->text(), "/media/disc/ADV_OBJ/VPLST000.XPL");
    EXPECT_TRUE(window->bReadXPL->isEnabled());

    // A dropped source is what the source dialog holds: Escape keeps it.
    window->bbEVOClick();
    EXPECT_EQ(dialogRequests.back().startFolder, "/media/disc/HVDVD_TS/");
    EXPECT_EQ(dialogRequests.back().offeredFile, "FEATURE_1.EVO");
    EXPECT_EQ(window->eEVOfile->text(), "/media/disc/HVDVD_TS/FEATURE_1.EVO");
    EXPECT_TRUE(window->bCheck->isEnabled());

    // A source outside a disc's layout derives no playlist: the playlist
    // dialog keeps the one it held.
    dropOn(window->mMessage, {"/dvd/VIDEO_TS/VTS_01_1.VOB"});
    EXPECT_EQ(window->eXPLfile->text(), "VPLST000.XPL");
    window->bbXPLClick();
    EXPECT_EQ(dialogRequests.back().offeredFile, "VPLST000.XPL");
    EXPECT_EQ(window->eXPLfile->text(), "/media/disc/ADV_OBJ/VPLST000.XPL");
}

// The platform's dialogs themselves: the playlist dialog opens in its start
// folder with the offered name, Escape cancels it, and its caption carries no
// application name.
TEST_F(Window, TheRealDialogsOpenWhereTheyAreAsked) {
    namespace fs = std::filesystem;
    // A real folder under dir, so that the dialog can open in it.
    const fs::path playlists = dir.path() / "disc" / "ADV_OBJ";
    fs::create_directories(playlists);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Playlist;
    // The start folder carries a trailing slash, as in the recorded requests; the dialog reports
    // it without one.
    request.startFolder = QString::fromStdString(playlists.string()) + "/";
    request.offeredFile = "VPLST000.XPL";
    QString folder, offered, title;
    // showFileDialog blocks in the dialog's loop, so the inspection is queued first and runs once
    // the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        folder = dialog->directory().absolutePath();
        // The offered name is read from the dialog's fileNameEdit child; Escape goes to the
        // focused child so the dialog handles it as a key press.
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        title = dialog->windowTitle();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog->focusWidget(), &escape);
    });
    EXPECT_EQ(showFileDialog(window.get(), request), "") << "Escape cancels";
    EXPECT_EQ(folder, QString::fromStdString(playlists.string()));
    EXPECT_EQ(offered, "VPLST000.XPL");
    EXPECT_FALSE(title.contains("Tarnwick")) << title.toStdString();

    // An output-folder request must open a directory-mode dialog with the given title; accept
    // returns the selected folder.
    request.kind = FileDialogRequest::Kind::OutputFolder;
    request.title = "Choose the output folder";
    request.offeredFile.clear();
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->selectFile(QString::fromStdString(playlists.string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(showFileDialog(window.get(), request), QString::fromStdString(playlists.string()));
    EXPECT_EQ(title, "Choose the output folder");
}

TEST_F(Window, TheOutputFolderHasABrowseButton) {
    // The edit's text becomes the dialog's start folder.
    window->eWorkdir->setText("/films/out");
    dialogAnswer = "";
    window->bbWorkdir->click();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(dialogRequests[0].kind, FileDialogRequest::Kind::OutputFolder);
    EXPECT_EQ(dialogRequests[0].startFolder, "/films/out");
    EXPECT_EQ(window->eWorkdir->text(), "/films/out") << "a cancel changes nothing";
    dialogAnswer = "/films/new";
    window->bbWorkdir->click();
    EXPECT_EQ(window->eWorkdir->text(), "/films/new");
    EXPECT_EQ(state->options.eWorkdir, "/films/new") << "the model follows at once";
    // With the edit empty, the request falls back to QDir::currentPath().
    window->eWorkdir->clear();
    window->bbWorkdir->click();
    EXPECT_EQ(dialogRequests.back().startFolder, QDir::currentPath())
        << "an empty folder is the program's current one";
}

TEST_F(Window, SlogShowsPanelsWithTheirWidthsAndHint) {
    window->show();
    const QFontMetrics metrics = window->StatusBar->fontMetrics();
    // setStatusText prefixes a space. Panel 0's width is the advance of that text plus one 'a',
    // and a wide panel never widens the window.
    window->setStatusText("Reading FEATURE_1.EVO ", 0);
    EXPECT_EQ(window->statusPanelText(0), " Reading FEATURE_1.EVO ");
    EXPECT_EQ(window->statusPanelWidth(0), metrics.horizontalAdvance(" Reading FEATURE_1.EVO a"));
    EXPECT_EQ(window->size().width(), 362) << "a wide panel does not widen the window";
    EXPECT_EQ(window->StatusBar->toolTip(), " Select or drop an EVO file to demux")
        << "panel 0 never changes the hint";
    // Only panel 1 sets the status bar's tooltip, here without the leading space.
    window->setStatusText("8/1024 Mbytes, Remaining time: 0:21:11", 1);
    EXPECT_EQ(window->StatusBar->toolTip(), "8/1024 Mbytes, Remaining time: 0:21:11");
    const int wide = window->statusPanelWidth(1);
    // Empty text still shows one space, clears the tooltip and shrinks the panel to the advance of
    // ' a'.
    window->setStatusText("", 1);
    EXPECT_EQ(window->statusPanelText(1), " ");
    EXPECT_EQ(window->StatusBar->toolTip(), "");
    EXPECT_LT(window->statusPanelWidth(1), wide);
    EXPECT_EQ(window->statusPanelWidth(1), metrics.horizontalAdvance(" a"));
}

// At the smallest window the progress with its remaining time stays whole;
// the activity's file name gives way first.
TEST_F(Window, TheStatusBarKeepsTheRemainingTimeVisible) {
    showWindow();
    // The window starts at its minimum outer size, the narrowest case.
    ASSERT_EQ(window->frameGeometry().size(), QSize(370, 380));
    const StatusLine& line = *window->statusLine;
    // A panel fits when its shown text's advance fits its label, the label ends inside the status
    // line, and the line ends inside the status bar.
    auto fitsTheBar = [&](int panel) {
        const QLabel* label = line.label(panel);
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        return textWidth <= label->width() && label->geometry().right() <= line.width() &&
               line.geometry().right() < window->StatusBar->width();
    };
    struct Case {
        const char* activity;
        const char* progress;
    };
    const Case cases[] = {
        {"Reading FEATURE_1.EVO ", "8/1024 Mbytes, Remaining time: 0:21:11"},
        {"Demuxing A_VERY_LONG_FEATURE_NAME_OF_A_BOX_SET_DISC_1.EVO",
         "1000/40960 Mbytes, Remaining time: 11:21:11"},
        // Rebuild names the file in both panels.
        {"Rebuilding FEATURE_1.EVO",
         "Rebuilding FEATURE_1.EVO 8/1024 Mbytes, Remaining time: 0:21:11"},
        {"Rebuilding A_VERY_LONG_FEATURE_NAME_OF_A_BOX_SET_DISC_1.EVO",
         "Rebuilding A_VERY_LONG_FEATURE_NAME_OF_A_BOX_SET_DISC_1.EVO 8/1024 Mbytes, Remaining "
         "time: 0:21:11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        window->setStatusText(c.activity, 0);
        window->setStatusText(c.progress, 1);
        QApplication::processEvents();
        // shownStatusText is what the panel displays after any cutting, while statusPanelText is
        // the full text. The pattern needs the remaining time at its end, so any cut must come
        // earlier.
        const QString progress = window->shownStatusText(1);
        EXPECT_TRUE(progress.contains(QRegularExpression("Remaining time: \\d+:\\d\\d:\\d\\d$")))
            << progress.toStdString();
        EXPECT_TRUE(fitsTheBar(0) && fitsTheBar(1));
        const QString activity = window->shownStatusText(0);
        EXPECT_FALSE(activity.isEmpty());
        // section(' ', 0, 0) takes the first word, so 'Reading FEATURE_1.EVO ' gives Reading;
        // panel 0 may lose the file name but must keep that word.
        const QString verb = QString(c.activity).section(' ', 0, 0);
        EXPECT_TRUE(activity.trimmed().startsWith(verb))
            << "panel 0 keeps its verb: " << activity.toStdString();
        EXPECT_EQ(window->statusPanelText(1), " " + QString(c.progress)) << "the text is whole";
    }
    // Short texts stand whole in both panels.
    window->setStatusText("Ready", 0);
    window->setStatusText("Select or drop an EVO file to demux", 1);
    QApplication::processEvents();
    EXPECT_EQ(window->shownStatusText(0), " Ready");
    EXPECT_EQ(window->shownStatusText(1), " Select or drop an EVO file to demux");
}

// A caption that its box cuts shows whole in the tooltip; a box's own hint
// stays there.
TEST_F(Window, ACutStreamCaptionShowsWholeInTheTooltip) {
    // Captions long enough to exceed the 140-pixel box; the ASSERT below checks this for box 1 so
    // that the tooltip check means something.
    const std::string longLabel = "DD+.6ch.stream.01.Director's commentary with the crew";
    state->boxes.at(StreamKind::Audio, 1).caption = longLabel;
    state->boxes.at(StreamKind::Audio, 2).caption = "DD+.stream.02";
    state->boxes.at(StreamKind::Subpicture, 3).caption =
        "2bitRLE.stream.03.Commentary subtitles, English";
    state->boxes.at(StreamKind::Subpicture, 4).caption = "Subpicture.04";
    state->boxes.at(StreamKind::Subpicture, 5).caption =
        "2bitRLE.stream.05.Audio description track";
    // Box 5's own hint equals its caption, so the tooltip must not repeat it.
    state->boxes.at(StreamKind::Subpicture, 5).hint =
        state->boxes.at(StreamKind::Subpicture, 5).caption;
    window->syncFromModel();
    window->show();
    ASSERT_GT(window->cbAudio[1]->sizeHint().width(), window->cbAudio[1]->width());
    EXPECT_EQ(window->cbAudio[1]->toolTip(), QString::fromStdString(longLabel));
    EXPECT_EQ(window->cbAudio[2]->toolTip(), "") << "a whole caption needs no tooltip";
    // A cut caption comes first in the tooltip, then a newline and the box's hint.
    EXPECT_EQ(window->cbSub[3]->toolTip(),
              "2bitRLE.stream.03.Commentary subtitles, English\nCheck the desired subpicture "
              "streams");
    EXPECT_EQ(window->cbSub[4]->toolTip(), "Check the desired subpicture streams");
    EXPECT_EQ(window->cbSub[5]->toolTip(), "2bitRLE.stream.05.Audio description track")
        << "a hint that is the label already says it";
}

namespace {

// Names the focused widget for the Tab walk. Focus on the tab widget's tab bar reports as
// PageControl, the tab widget's name, and no focus reports (none).
QString focusName(const TfMain& window) {
    const QWidget* focused = window.focusWidget();
    if (focused == nullptr) {
        return "(none)";
    }
    return focused == window.PageControl->tabBar() ? "PageControl" : focused->objectName();
}

}  // namespace

// Tab walks the window's order on every page, never typing into a memo;
// Shift+Tab walks it back.
TEST_F(Window, TabWalksTheDesignOrderBothWays) {
    // Every command button on, so that each takes its place in the walk.
    showWindow();
    ASSERT_TRUE(window->isActiveWindow());
    // All five command buttons are on and three stream boxes are enabled, so that each joins the
    // walk.
    window->buttons() = CommandButtons{true, true, true, true, true};
    state->boxes.at(StreamKind::Video, 0).enabled = true;
    state->boxes.at(StreamKind::Audio, 0).enabled = true;
    state->boxes.at(StreamKind::Audio, 9).enabled = true;
    window->syncFromModel();
    // The walk runs head, then the current page's widgets, then tail. tail ends with eEVOfile, so
    // the last Tab wraps to the start. Page 3 adds nothing because no subpicture box is enabled.
    const QStringList head = {"eEVOfile", "bCheck", "eXPLfile", "bDemux", "PageControl"};
    const QStringList tail = {"bReadXPL", "bCancel", "bbEVO", "bbXPL", "bRebuild", "eEVOfile"};
    const std::pair<int, QStringList> pages[] = {
        {0, {"mMessage"}},
        {1, {"cbVideo0"}},
        {2, {"cbAudio00", "cbAudio09"}},
        {3, {}},
        {4, {"tvXPL", "mXPL"}},
        {5,
         {"eVideoExt", "eAudioExt", "eSubExt", "eWorkdir", "bbWorkdir", "cbContinue", "cbFastCheck",
          "cbCountFr", "cbDetails", "cbFilesForMuxing", "cbMkvmergeJob", "cbMatroskaFile"}},
    };
    for (const auto& [page, inside] : pages) {
        SCOPED_TRACE("page " + std::to_string(page));
        window->showPage(page);
        const QStringList expected = head + inside + tail;
        // Each page's walk starts from eEVOfile.
        window->eEVOfile->setFocus(Qt::TabFocusReason);
        QStringList forward = {focusName(*window)};
        for (qsizetype step = 1; step < expected.size(); ++step) {
            pressKey(Qt::Key_Tab);
            forward << focusName(*window);
        }
        EXPECT_EQ(forward.join(' ').toStdString(), expected.join(' ').toStdString());
        // Shift+Tab from the end walks back; prepending each focus rebuilds the same order only if
        // the walk reverses exactly.
        QStringList backward = {focusName(*window)};
        for (qsizetype step = 1; step < expected.size(); ++step) {
            pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            backward.prepend(focusName(*window));
        }
        EXPECT_EQ(backward.join(' ').toStdString(), expected.join(' ').toStdString());
        EXPECT_EQ(window->PageControl->currentIndex(), page) << "Tab does not switch pages";
    }
    // Neither memo received a tab character.
    EXPECT_EQ(window->mMessage->toPlainText(), "") << "no tab typed into the log";
    EXPECT_EQ(window->mXPL->toPlainText(), "");
}

TEST_F(Window, ReturnPressesTheFocusedButtonAsSpaceDoes) {
    showWindow();
    window->bbEVO->setFocus(Qt::TabFocusReason);
    // Return on a focused browse button clicks it, as Space does.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogRequests.size(), 1u) << "the browse button opened its dialog";
    window->showPage(5);
    window->bbWorkdir->setFocus(Qt::TabFocusReason);
    // Keypad Enter counts too.
    pressKey(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(dialogRequests.size(), 2u);
    EXPECT_EQ(dialogRequests[1].kind, FileDialogRequest::Kind::OutputFolder);
    window->bbXPL->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(dialogRequests.size(), 3u) << "Space as before";

    // A held key repeats: only its first press counts.
    window->bbEVO->setFocus(Qt::TabFocusReason);
    // The fifth argument marks the event as an autorepeat, which the window must ignore.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window->bbEVO, &repeat);
    EXPECT_EQ(dialogRequests.size(), 3u);
    // A check box is ticked with Space only, as before.
    window->cbDetails->setFocus(Qt::TabFocusReason);
    // cbDetails started ticked and stays ticked, so Return did not toggle it.
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(window->cbDetails->isChecked());
}

TEST_F(Window, CancelAsksOnlyWhileFilesAreWritten) {
    // When no demux runs, cancel is requested without a question.
    state->DemuxRunning = false;
    window->bCancelClick();
    EXPECT_TRUE(state->CancelRequested);
    EXPECT_EQ(stopQuestions, 0);

    state->CancelRequested = false;
    state->DemuxRunning = true;
    // While a demux runs, stopAnswer is the reply to the question and stopQuestions counts the
    // questions; No leaves CancelRequested false.
    stopAnswer = false;
    window->bCancelClick();
    EXPECT_FALSE(state->CancelRequested);
    stopAnswer = true;
    window->bCancelClick();
    EXPECT_TRUE(state->CancelRequested);
    EXPECT_EQ(stopQuestions, 2);
}

}  // namespace
}  // namespace tarnwick::ui
