#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "tests/ui/window_fixture.h"

namespace tarnwick::ui {
namespace {

using test::WindowFixture;

class Window : public testing::Test, public WindowFixture {};

// Every control of the window: its name, text, hint, state at start and
// place in the design client area.
TEST_F(Window, ControlsAtStart) {
    struct Control {
        const char* name;
        QString text;
        QString hint;
        bool enabled;
        QRect place;  // empty: not checked
    };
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
        {"eWorkdir", "", "", true, {84, 45, 224, 21}},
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
    window->show();
    EXPECT_EQ(window->windowTitle(), "Tarnwick 0.616 (based on Veldrin's demux 0.6)");
    EXPECT_EQ(window->size(), QSize(362, 346));
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = window->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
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
        if (!c.place.isEmpty()) {
            const QRect place = widget->geometry();
            EXPECT_EQ(place.topLeft(), c.place.topLeft());
            EXPECT_EQ(place.height(), c.place.height());
            if (qobject_cast<QCheckBox*>(widget) != nullptr) {
                EXPECT_GE(place.width(), c.place.width());
            } else {
                EXPECT_EQ(place.width(), c.place.width());
            }
        }
    }
    for (auto* option :
         {window->cbContinue, window->cbFastCheck, window->cbCountFr, window->cbDetails}) {
        EXPECT_TRUE(option->isChecked());
    }
    EXPECT_TRUE(window->eEVOfile->isReadOnly());
    EXPECT_TRUE(window->eXPLfile->isReadOnly());
    EXPECT_EQ(window->eVideoExt->maxLength(), 5);
    EXPECT_TRUE(window->bDemux->font().bold());
    EXPECT_FALSE(window->imLogo->pixmap().isNull()) << "the logo decodes";
    EXPECT_EQ(window->imLogo->pixmap().size(), QSize(125, 31));
    EXPECT_FALSE(window->bbEVO->icon().isNull());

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
    EXPECT_EQ(window->PageControl->currentIndex(), 0);

    EXPECT_EQ(window->statusPanelText(0), " Ready");
    EXPECT_EQ(window->statusPanelText(1), " Select or drop an EVO file to demux");
    EXPECT_EQ(window->statusPanelWidth(0), 40);
    EXPECT_EQ(window->statusPanelWidth(1), 50);
    EXPECT_EQ(window->StatusBar->toolTip(), " Select or drop an EVO file to demux");

    QStringList tree;
    for (int i = 0; i < window->tvXPL->topLevelItemCount(); ++i) {
        tree << window->tvXPL->topLevelItem(i)->text(0);
    }
    EXPECT_EQ(tree, (QStringList{"Video", "Audio", "Subpicture", "Chapter"}));
    EXPECT_EQ(window->tvXPL->indentation(), 19);
    EXPECT_EQ(window->treeWidth(), 96);
}

TEST_F(Window, StreamBoxesAtStart) {
    const int tops[8] = {9, 31, 53, 75, 98, 120, 142, 165};
    for (int k = 0; k < 16; ++k) {
        const int left = k < 8 ? 9 : 165;
        const QRect place(left, tops[k % 8], 140, 17);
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
    for (auto* box : window->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    }
    for (auto* button : window->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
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
    probe.setFont(window->cbSub[12]->font());
    EXPECT_LE(probe.sizeHint().width(), 140);
}

TEST_F(Window, LogoFollowsTheWidth) {
    window->show();
    QApplication::processEvents();
    // The logo follows the outer width, frame included.
    const int frame = window->frameGeometry().width() - window->width();
    for (auto [width, left] : {std::pair{432, 153}, {433, 153}, {500, 187}, {800, 337}}) {
        window->resize(width - frame, 346);
        QApplication::processEvents();
        ASSERT_EQ(window->outerWidth(), width);
        EXPECT_EQ(window->imLogo->x(), left) << width;
    }
    window->resize(500, 446);
    QApplication::processEvents();
    EXPECT_EQ(window->imLogo->y(), 392) << "the logo follows the bottom edge";
    EXPECT_EQ(window->bCancel->geometry(), QRect(294 + 138, 294 + 100, 60, 25));
    EXPECT_EQ(window->PageControl->geometry(), QRect(8, 69, 346 + 138, 219 + 100));
    EXPECT_EQ(window->eEVOfile->geometry(), QRect(8, 8, 249 + 138, 21));
    EXPECT_EQ(window->bDemux->geometry(), QRect(8, 394, 60, 25));
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(362, 346)) << "no smaller than its minimum";
}

TEST_F(Window, TickingBoxesSwitchesDemux) {
    window->show();
    state->boxes.audio[3].enabled = true;
    window->syncFromModel();
    window->cbAudio[3]->click();
    EXPECT_TRUE(state->boxes.audio[3].checked) << "a click reaches the model at once";
    EXPECT_TRUE(window->bDemux->isEnabled());
    window->cbAudio[3]->click();
    EXPECT_FALSE(window->bDemux->isEnabled());

    // A box that Resetcbs disabled still counts while it is ticked.
    window->cbAudio[3]->click();
    state->boxes.Resetcbs();
    window->syncFromModel();
    EXPECT_FALSE(window->cbAudio[3]->isEnabled());
    EXPECT_TRUE(window->cbAudio[3]->isChecked());
    EXPECT_EQ(window->cbAudio[3]->text(), "No audio stream");
    EXPECT_TRUE(window->bDemux->isEnabled());
}

TEST_F(Window, OptionsReachTheModelAtOnce) {
    window->cbFastCheck->click();
    EXPECT_FALSE(state->options.cbFastCheck);
    window->eAudioExt->setText("ac3");
    EXPECT_EQ(state->options.eAudioExt, "ac3");
    window->eWorkdir->setText("/tmp/out");
    EXPECT_EQ(state->options.eWorkdir, "/tmp/out");
}

TEST_F(Window, DroppedFiles) {
    const QString evo = "/media/disc/HVDVD_TS/FEATURE_1.evo";
    auto drop = [this](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    };
    window->show();
    drop({"/notes/readme.txt"});
    EXPECT_EQ(window->eEVOfile->text(), "");
    EXPECT_FALSE(window->bCheck->isEnabled());

    drop({evo, "/other/FEATURE_2.EVO"});
    EXPECT_EQ(window->eEVOfile->text(), evo) << "the first file, extension compared upper-cased";
    EXPECT_EQ(window->eXPLfile->text(), "/media/disc/ADV_OBJ/VPLST000.XPL");
    EXPECT_TRUE(window->bCheck->isEnabled());
    EXPECT_TRUE(window->bReadXPL->isEnabled());
    EXPECT_EQ(state->names.EVObase, "FEATURE_1");

    drop({"/other/disc/ADV_OBJ/VPLST000.XPL"});
    EXPECT_EQ(window->eXPLfile->text(), "/other/disc/ADV_OBJ/VPLST000.XPL");
    EXPECT_EQ(state->names.EVOdir, "/other/disc/HVDVD_TS/");
    EXPECT_EQ(window->eEVOfile->text(), evo);

    drop({"/dvd/VIDEO_TS/VTS_01_1.VOB"});
    EXPECT_EQ(window->eEVOfile->text(), "/dvd/VIDEO_TS/VTS_01_1.VOB");
    EXPECT_EQ(window->eXPLfile->text(), "VPLST000.XPL");
}

TEST_F(Window, BrowseButtonsAdoptTheChosenOrTheEarlierFile) {
    dialogAnswer = "";
    window->bbEVOClick();
    EXPECT_EQ(window->eEVOfile->text(), "");
    EXPECT_FALSE(window->bCheck->isEnabled()) << "a cancel before any choice leaves it off";
    dialogAnswer = "/media/disc/HVDVD_TS/FEATURE_1.EVO";
    window->bbEVOClick();
    EXPECT_TRUE(window->bCheck->isEnabled());
    dialogAnswer = "";
    window->bbEVOClick();
    EXPECT_EQ(window->eEVOfile->text(), "/media/disc/HVDVD_TS/FEATURE_1.EVO");
    dialogAnswer = "/x/ADV_OBJ/VPLST000.XPL";
    window->bbXPLClick();
    EXPECT_EQ(state->names.EVOdir, "/x/HVDVD_TS/");
}

TEST_F(Window, SlogShowsPanelsWithTheirWidthsAndHint) {
    window->show();
    const QFontMetrics metrics = window->StatusBar->fontMetrics();
    window->setStatusText("Reading FEATURE_1.EVO ", 0);
    EXPECT_EQ(window->statusPanelText(0), " Reading FEATURE_1.EVO ");
    EXPECT_EQ(window->statusPanelWidth(0), metrics.horizontalAdvance(" Reading FEATURE_1.EVO a"));
    EXPECT_EQ(window->size().width(), 362) << "a wide panel does not widen the window";
    EXPECT_EQ(window->StatusBar->toolTip(), " Select or drop an EVO file to demux")
        << "panel 0 never changes the hint";
    window->setStatusText("8/1024 Mbytes, Remaining time: 0:21:11", 1);
    EXPECT_EQ(window->StatusBar->toolTip(), "8/1024 Mbytes, Remaining time: 0:21:11");
    const int wide = window->statusPanelWidth(1);
    window->setStatusText("", 1);
    EXPECT_EQ(window->statusPanelText(1), " ");
    EXPECT_EQ(window->StatusBar->toolTip(), "");
    EXPECT_LT(window->statusPanelWidth(1), wide);
    EXPECT_EQ(window->statusPanelWidth(1), metrics.horizontalAdvance(" a"));
}

TEST_F(Window, CancelAsksOnlyWhileFilesAreWritten) {
    state->DemuxRunning = false;
    window->bCancelClick();
    EXPECT_TRUE(state->CancelRequested);
    EXPECT_EQ(stopQuestions, 0);

    state->CancelRequested = false;
    state->DemuxRunning = true;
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
