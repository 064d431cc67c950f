/*
 * The main window. It builds its controls at their design geometry, binds them to ProgramState
 * both ways, and runs each button's command synchronously through runCommand. runCommand locks out
 * other commands, updates the CommandButtons from the outcome and redraws from the model. The
 * model is the reference: syncFromModel copies it into the widgets with syncing_ set, so the
 * widgets' change handlers do not write back. Settings are read once, before the first show, and
 * written on close. Geometry code follows the window frame, which the window system reports late,
 * to keep outer sizes, the minimum size and the logo's place right.
 */
#include "ui/tf_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "base/errors.h"
#include "base/output_folder.h"
#include "base/paths.h"
#include "commands/demux_command.h"
#include "commands/mkv_command.h"
#include "commands/read_evo.h"
#include "commands/read_xpl.h"
#include "commands/rebuild_command.h"
#include "commands/source_selection.h"
#include "ui/file_drop.h"
#include "ui/folder_glyph.h"
#include "ui/frame_watch.h"
#include "ui/jpeg_image.h"
#include "ui/return_key.h"

// The window's pictures are compiled into the library; a static library's
// resources must be registered by name before first use.
static void registerResources() {
    // Qt's resource macro cannot be used inside a namespace, so it is wrapped in this free
    // function.
    Q_INIT_RESOURCE(resources);
}

namespace tarnwick::ui {

namespace {

// The central widget's design size is the client area less the status bar.
constexpr QSize kDesignCentralSize{kDesignClientSize.width(),
                                   kDesignClientSize.height() - kStatusBarHeight};
// Tops of the eight rows of a stream page; box k sits in row k % 8, boxes 8 and on in a second
// column.
constexpr int kBoxTops[8] = {9, 31, 53, 75, 98, 120, 142, 165};

// Both converters treat std::string as UTF-8.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
std::string s(const QString& text) {
    return text.toStdString();
}

// A hint's text after "|" is its long form, which this window shows nowhere.
void setHint(QWidget* widget, const QString& hint) {
    // Without a "|" the whole hint becomes the tooltip; an empty hint gives no tooltip.
    widget->setToolTip(hint.section('|', 0, 0));
}

// A font narrower or wider than the design's would clip a caption or leave
// it short; a check box with nothing to its right grows to its text.
void fitWidth(QWidget* widget) {
    // Widens only: a box already wide enough keeps its design width.
    if (widget->sizeHint().width() > widget->width()) {
        widget->resize(widget->sizeHint().width(), widget->height());
    }
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QToolButton* browseButton(QWidget* parent, const char* name, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(folderGlyph());
    setHint(button, hint);
    return button;
}

// A caption cut by its box shows whole in the tooltip, above the hint that
// the box has of its own.
QString streamBoxTip(const QCheckBox& box, const QString& hint) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    // The style's room for the caption beside the indicator, measured for the box's current text.
    const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const bool cut = box.fontMetrics().horizontalAdvance(box.text()) > room.width();
    // A hint equal to the caption would only repeat it, so the caption is not added.
    if (!cut || hint == box.text()) {
        return hint;
    }
    // For a cut caption "Audio stream 1" with hint "English", the tip reads the caption, a line
    // break, then "English".
    return hint.isEmpty() ? box.text() : box.text() + '\n' + hint;
}

QString nameOf(const QString& path) {
    // Only the name without its folder, as the file dialog's offered file expects.
    return q(fileNamePart(s(path)));
}

}  // namespace

// The first installed family in the list wins, always at 8 points; without any of them the
// application's font is used at 8 points.
QFont windowFont() {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow",
                               "Liberation Sans", "DejaVu Sans"}) {
        if (families.contains(QString::fromLatin1(family))) {
            return QFont(QString::fromLatin1(family), 8);
        }
    }
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

// host_ only keeps a reference to the window, so it may be built before the window's controls
// exist.
TfMain::TfMain(ProgramState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), host_(*this), layout_(kDesignCentralSize) {
    registerResources();
    setObjectName("fMain");
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    setFont(windowFont());
    // The message boxes, the file dialog and the settings store are reached only through these
    // members, so each can be replaced; runFileDialog is the dialog hook the request type
    // describes.
    confirmStop = [this] {
        return QMessageBox::question(
                   this, QString::fromUtf8(kApplicationTitle), "Are you sure to stop demuxing?",
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    showError = [this](const QString& text) {
        QMessageBox::critical(this, QString::fromUtf8(kApplicationTitle), text);
    };
    runFileDialog = [this](const FileDialogRequest& request) {
        return showFileDialog(this, request);
    };
    // Each call opens a fresh store; RegRead and RegWrite each take their own.
    openSettings = [] { return std::make_unique<QSettings>("Marrowfen", "Tarnwick"); };

    // The focus chain needs every control built, and connectModel needs the check boxes and edits
    // of the pages.
    buildControls();
    buildStatusBar();
    chainFocus();
    connectModel();
    // Until the window system tells the frame's size, the design's client
    // area is the best guess of the smallest window; followFrame corrects it.
    resize(kDesignClientSize);
    move(0, 0);
    // followFrame replaces this minimum once the frame's size is known.
    setMinimumSize(kDesignClientSize);
    // Also brings the command buttons in line with the model's first state.
    syncFromModel();
    showPlaylist();

    // Drops are refused while a command runs. The filter is a child of the window, so it lives
    // exactly as long as the window.
    auto* drops = new FileDropFilter(
        this, [this] { return !commandRunning_; },
        [this](const QStringList& files) { dropFiles(files); });
    // Only the widgets that exist now are watched.
    drops->watch(this);
    (new ReturnPressesButtons(this))->watch(this);
    // Owned by the window; its destructor removes the native filter.
    frameWatch_ = std::make_unique<FrameWatch>(*this, [this] { followFrame(); });
}

TfMain::~TfMain() = default;

void TfMain::buildControls() {
    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);

    eEVOfile = new QLineEdit(client_);
    eEVOfile->setObjectName("eEVOfile");
    // Read-only: a source is set only by browsing or dropping, so EVOadj runs on each one.
    eEVOfile->setReadOnly(true);
    setHint(eEVOfile, "Drop here the source EVO file|You cannot write here directly");
    layout_.place(eEVOfile, {8, 8, 249, 21}, AnchorLeft | AnchorTop | AnchorRight);

    bbEVO = browseButton(client_, "bbEVO", "Browse an EVO file");
    layout_.place(bbEVO, {263, 6, 25, 25}, AnchorTop | AnchorRight);

    bCheck = pushButton(client_, "bCheck", "Read EVO");
    setHint(bCheck, "Read the source EVO file to detect streams");
    layout_.place(bCheck, {294, 7, 60, 25}, AnchorTop | AnchorRight);

    eXPLfile = new QLineEdit(client_);
    eXPLfile->setObjectName("eXPLfile");
    eXPLfile->setReadOnly(true);
    setHint(eXPLfile, "Drop here the VPLST000.XPL");
    layout_.place(eXPLfile, {8, 40, 249, 21}, AnchorLeft | AnchorTop | AnchorRight);

    bbXPL = browseButton(client_, "bbXPL", "Browse the HD DVD disc's VPLST000.XPL");
    layout_.place(bbXPL, {263, 38, 25, 25}, AnchorTop | AnchorRight);

    bReadXPL = pushButton(client_, "bReadXPL", "Read XPL");
    setHint(bReadXPL, "Read the XPL file to detect stream infos");
    layout_.place(bReadXPL, {294, 38, 60, 25}, AnchorTop | AnchorRight);

    PageControl = new QTabWidget(client_);
    PageControl->setObjectName("PageControl");
    // The page control follows all four edges, taking the window's growth.
    layout_.place(PageControl, {8, 69, 346, 219}, AnchorAll);
    buildPages();

    bDemux = pushButton(client_, "bDemux", "Demux");
    QFont bold = font();
    bold.setBold(true);
    // A bold copy of the window's font, so "Demux" keeps the window's family and size.
    bDemux->setFont(bold);
    setHint(bDemux, "Demux the source EVO to streams");
    layout_.place(bDemux, {8, 294, 60, 25}, AnchorLeft | AnchorBottom);

    bRebuild = pushButton(client_, "bRebuild", "Rebuild");
    layout_.place(bRebuild, {74, 294, 60, 25}, AnchorLeft | AnchorBottom);

    imLogo = new QLabel(client_);
    imLogo->setObjectName("imLogo");
    setHint(imLogo, "HD DVD logo :-)");
    QFile logo(":/tarnwick/logo.jpg");
    if (logo.open(QIODevice::ReadOnly)) {
        // A missing resource leaves the label empty; undecodable bytes give a null image and so an
        // empty pixmap.
        imLogo->setPixmap(QPixmap::fromImage(decodeJpeg(logo.readAll())));
    }
    // The logo is placed by placeLogo, not by the layout, since its place depends on the outer
    // width.
    imLogo->setGeometry(153, 292, 125, 31);

    bCancel = pushButton(client_, "bCancel", "Cancel");
    setHint(bCancel, "You can stop the actual process");
    layout_.place(bCancel, {294, 294, 60, 25}, AnchorRight | AnchorBottom);

    connect(bCheck, &QPushButton::clicked, this, &TfMain::bCheckClick);
    connect(bDemux, &QPushButton::clicked, this, &TfMain::bDemuxClick);
    connect(bReadXPL, &QPushButton::clicked, this, &TfMain::bReadXPLClick);
    connect(bRebuild, &QPushButton::clicked, this, &TfMain::bRebuildClick);
    connect(bCancel, &QPushButton::clicked, this, &TfMain::bCancelClick);
    connect(bbEVO, &QToolButton::clicked, this, &TfMain::bbEVOClick);
    connect(bbXPL, &QToolButton::clicked, this, &TfMain::bbXPLClick);
}

// Tab walks the window's order; the page control counts with the controls of
// its pages, and of those only the shown page's are reached.
void TfMain::chainFocus() {
    // Every widget named here must already exist: chainFocus runs after buildControls and
    // buildStatusBar.
    std::vector<QWidget*> order = {eEVOfile, bCheck, eXPLfile, bDemux, PageControl, mMessage};
    for (StreamKind kind : kStreamKinds) {
        const std::span<QCheckBox*> boxes = checkBoxes(kind);
        order.insert(order.end(), boxes.begin(), boxes.end());
    }
    order.insert(order.end(),
                 {tvXPL, mXPL, eVideoExt, eAudioExt, eSubExt, eWorkdir, bbWorkdir, cbContinue,
                  cbFastCheck, cbCountFr, cbDetails, cbFilesForMuxing, cbMkvmergeJob,
                  cbMatroskaFile, bReadXPL, bCancel, bbEVO, bbXPL, bRebuild});
    // Each widget is chained to the next one in the list.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

void TfMain::buildPages() {
    struct Page {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The order of the pages must match kStatusPage (0) and kXplPage (4) and the widget indices
    // used below.
    const Page pages[] = {
        {"tsStatus", "Status", ""},
        {"tsVideo", "Video", "Check the desired video stream"},
        {"tsAudio", "Audio", "Check the desired audio streams"},
        {"tsSubpicture", "Subpicture", "Check the desired subpicture streams"},
        {"tsXPL", "XPL", ""},
        {"tsOption", "Options", ""},
    };
    for (const Page& page : pages) {
        auto* widget = new QWidget;
        widget->setObjectName(page.name);
        setHint(widget, page.hint);
        PageControl->addTab(widget, page.caption);
        // The hint shows on the tab as well as on the page.
        PageControl->setTabToolTip(PageControl->count() - 1, page.hint);
    }

    QWidget* status = PageControl->widget(0);
    mMessage = new QPlainTextEdit(status);
    mMessage->setObjectName("mMessage");
    mMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the log instead of typing a tab character, so the focus chain still works inside
    // it.
    mMessage->setTabChangesFocus(true);
    mMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* statusLayout = new QGridLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(mMessage);

    buildStreamPage(PageControl->widget(1), StreamKind::Video, "cbVideo", "Video stream");
    buildStreamPage(PageControl->widget(2), StreamKind::Audio, "cbAudio", "Audio stream");
    buildStreamPage(PageControl->widget(3), StreamKind::Subpicture, "cbSub", "Subpicture");
    buildXplPage(PageControl->widget(4));
    buildOptionsPage(PageControl->widget(5));
    PageControl->setCurrentIndex(0);
}

// The spans refer to the window's fixed arrays of boxes; Subpicture falls through to the last
// return.
std::span<QCheckBox*> TfMain::checkBoxes(StreamKind kind) {
    switch (kind) {
        case StreamKind::Video:
            return cbVideo;
        case StreamKind::Audio:
            return cbAudio;
        case StreamKind::Subpicture:
            break;
    }
    return cbSub;
}

void TfMain::buildStreamPage(QWidget* page, StreamKind kind, const char* family,
                             const char* caption) {
    const bool video = kind == StreamKind::Video;
    const std::span<QCheckBox*> boxes = checkBoxes(kind);
    // The number of boxes is the size of the kind's array.
    for (int k = 0; k < static_cast<int>(boxes.size()); ++k) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), page);
        // Video boxes are named cbVideo0, cbVideo1, and so on; the others take two digits, as in
        // cbAudio03 or cbSub12.
        box->setObjectName(video ? QString("%1%2").arg(family).arg(k)
                                 : QString("%1%2").arg(family).arg(k, 2, 10, QChar('0')));
        // Box 9, for example, sits in the second column at the second row's top, 31.
        box->setGeometry(k < 8 ? 9 : 165, kBoxTops[k % 8], 140, 17);
        // Disabled until syncFromModel shows a model whose box is enabled.
        box->setEnabled(false);
        boxes[static_cast<std::size_t>(k)] = box;
    }
}

void TfMain::buildXplPage(QWidget* page) {
    splXPL = new QSplitter(Qt::Horizontal, page);
    splXPL->setObjectName("splXPL");
    // Neither the tree nor the memo can be collapsed to nothing by the handle.
    splXPL->setChildrenCollapsible(false);
    tvXPL = new QTreeWidget(splXPL);
    tvXPL->setObjectName("tvXPL");
    tvXPL->setHeaderHidden(true);
    tvXPL->setIndentation(19);
    tvXPL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvXPL->setMinimumWidth(50);
    setHint(tvXPL, "Infos from your XPL file");
    mXPL = new QPlainTextEdit(splXPL);
    mXPL->setObjectName("mXPL");
    mXPL->setLineWrapMode(QPlainTextEdit::NoWrap);
    mXPL->setTabChangesFocus(true);
    mXPL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mXPL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mXPL->setMinimumWidth(50);
    // The typewriter style hint lets Qt fall back to a fixed-pitch family when the named font is
    // missing.
    QFont fixed("Courier New", 8);
    fixed.setStyleHint(QFont::TypeWriter);
    mXPL->setFont(fixed);
    setHint(mXPL, "This is your XPL file (part of it)");
    // The memo takes the page's extra width; the tree keeps the width given to it.
    splXPL->setStretchFactor(1, 1);
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splXPL);
    splXPL->setSizes({treeWidth_, 250});
    // Each move of the handle records the tree's width; value(0, treeWidth_) keeps the old width
    // if the splitter reports no sizes.
    connect(splXPL, &QSplitter::splitterMoved, this,
            [this] { treeWidth_ = splXPL->sizes().value(0, treeWidth_); });
}

void TfMain::buildOptionsPage(QWidget* page) {
    gbFile = new QGroupBox(page);
    gbFile->setObjectName("gbFile");
    gbFile->setGeometry(3, 0, 320, 78);

    auto label = [this](const char* name, const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromLatin1(text), gbFile);
        l->setObjectName(name);
        l->move(x, y);
        l->adjustSize();
    };
    auto edit = [this](const char* name, QRect rect, const char* text, int maxLength) {
        auto* e = new QLineEdit(QString::fromLatin1(text), gbFile);
        e->setObjectName(name);
        e->setGeometry(rect);
        // 0 keeps Qt's default length limit.
        if (maxLength > 0) {
            e->setMaxLength(maxLength);
        }
        return e;
    };
    label("lVideoExt", "Extensions (video, audio, subtitle)", 13, 19);
    // Extensions are limited to five characters.
    eVideoExt = edit("eVideoExt", {182, 16, 38, 21}, "mpv", 5);
    eAudioExt = edit("eAudioExt", {226, 16, 38, 21}, "mpa", 5);
    eSubExt = edit("eSubExt", {270, 16, 38, 21}, "sup", 5);
    label("lWorkdir", "Output folder", 12, 48);
    // The folder edit gives up the end of its width to a browse button.
    eWorkdir = edit("eWorkdir", {84, 45, 197, 21}, "", 0);
    bbWorkdir = browseButton(gbFile, "bbWorkdir", "Browse the output folder");
    bbWorkdir->setGeometry(285, 44, 23, 23);
    connect(bbWorkdir, &QToolButton::clicked, this, &TfMain::bbWorkdirClick);

    auto option = [page](const char* name, const char* text, QRect rect, const char* hint) {
        auto* box = new QCheckBox(QString::fromLatin1(text), page);
        box->setObjectName(name);
        box->setGeometry(rect);
        fitWidth(box);
        // These ticks hold only until syncFromModel shows the model's flags.
        box->setChecked(true);
        setHint(box, QString::fromLatin1(hint));
        return box;
    };
    cbContinue = option("cbContinue", "Continue with second  EVO", {3, 84, 149, 17},
                        "Demux continues with e.g. FEATURE_2.EVO if it exists");
    cbFastCheck = option("cbFastCheck", "Fast EVO checking", {3, 107, 112, 17},
                         "Read EVO checks only the first ~300 MB of the file");
    cbCountFr = option("cbCountFr", "Count frames", {3, 130, 91, 17}, "");
    cbDetails = option("cbDetails", "Detailed info", {3, 153, 85, 17},
                       "Detailed information about streams");
    // Beyond the design, unticked by default: files ready for a muxer.
    cbFilesForMuxing =
        option("cbFilesForMuxing", "Files for muxing", {175, 84, 104, 17},
               "Demux gives each file its codec's extension, LPCM as WAV, subtitles as PGS");
    cbFilesForMuxing->setChecked(false);
    cbMkvmergeJob =
        option("cbMkvmergeJob", "mkvmerge job", {175, 107, 90, 17},
               "Demux also writes a mkvmerge option file that makes one MKV of its files");
    cbMkvmergeJob->setChecked(false);
    cbMatroskaFile =
        option("cbMatroskaFile", "Matroska file", {175, 130, 90, 17},
               "Demux writes the ticked streams into one Matroska file (.mkv), in one pass");
    cbMatroskaFile->setChecked(false);
}

void TfMain::buildStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    // Sits in the status bar's right corner, beyond the status line.
    StatusBar->setSizeGripEnabled(true);
    StatusBar->setFixedHeight(kStatusBarHeight);
    setStatusBar(StatusBar);
    statusLine = new StatusLine(StatusBar);
    statusLine->setObjectName("StatusLine");
    // Initial widths only; setStatusText replaces each with its text's measured width.
    statusLine->setPanel(0, " Ready", 40);
    statusLine->setPanel(1, " Select or drop an EVO file to demux", 50);
    // Stretch 1: the status line takes the bar's whole width.
    StatusBar->addWidget(statusLine, 1);
    setHint(StatusBar, " Select or drop an EVO file to demux");
}

// A click updates the model at once, so that a pass that reads a box or an
// option at the moment of its decision sees the user's latest choice.
void TfMain::connectModel() {
    // Each lambda keeps a pointer to the model entry of the same index, so a box always writes the
    // same entry.
    auto bindBoxes = [this](std::span<QCheckBox*> boxes, std::span<StreamBox> models) {
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            QCheckBox* box = boxes[k];
            StreamBox* model = &models[k];
            connect(box, &QCheckBox::toggled, this,
                    [this, model](bool checked) { streamBoxToggled(*model, checked); });
        }
    };
    for (StreamKind kind : kStreamKinds) {
        bindBoxes(checkBoxes(kind), state_.boxes.of(kind));
    }

    auto bindOption = [this](QCheckBox* box, bool* flag) {
        connect(box, &QCheckBox::toggled, this, [this, flag](bool checked) {
            // While syncFromModel sets a box, the signal must not write the value back into the
            // model it came from.
            if (!syncing_) {
                *flag = checked;
            }
        });
    };
    bindOption(cbContinue, &state_.options.cbContinue);
    bindOption(cbFastCheck, &state_.options.cbFastCheck);
    bindOption(cbCountFr, &state_.options.cbCountFr);
    bindOption(cbDetails, &state_.options.cbDetails);
    bindOption(cbFilesForMuxing, &state_.options.cbFilesForMuxing);
    bindOption(cbMkvmergeJob, &state_.options.cbMkvmergeJob);
    bindOption(cbMatroskaFile, &state_.options.cbMatroskaFile);

    auto bindText = [this](QLineEdit* edit, std::string* text) {
        // textChanged fires for setText too, so the same guard applies.
        connect(edit, &QLineEdit::textChanged, this, [this, text](const QString& value) {
            if (!syncing_) {
                *text = s(value);
            }
        });
    };
    bindText(eVideoExt, &state_.options.eVideoExt);
    bindText(eAudioExt, &state_.options.eAudioExt);
    bindText(eSubExt, &state_.options.eSubExt);
    bindText(eWorkdir, &state_.options.eWorkdir);
}

void TfMain::streamBoxToggled(StreamBox& model, bool checked) {
    // syncFromModel's setChecked calls emit toggled too; those are ignored.
    if (syncing_) {
        return;
    }
    model.checked = checked;
    // Only "Demux" depends on the ticks; the widgets follow at once.
    boxClicked(buttons_, state_);
    syncButtons();
}

void TfMain::syncFromModel() {
    // Held for the whole copy, so no widget signal writes into the model midway.
    syncing_ = true;
    auto showBoxes = [](std::span<QCheckBox*> boxes, std::span<const StreamBox> models) {
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const StreamBox& model = models[k];
            boxes[k]->setText(q(model.caption));
            boxes[k]->setEnabled(model.enabled);
            boxes[k]->setChecked(model.checked);
            // Computed after setText, since whether the caption is cut depends on the new text.
            boxes[k]->setToolTip(streamBoxTip(*boxes[k], q(model.hint).section('|', 0, 0)));
        }
    };
    for (StreamKind kind : kStreamKinds) {
        showBoxes(checkBoxes(kind), state_.boxes.of(kind));
    }

    const Options& options = state_.options;
    auto showText = [](QLineEdit* edit, const std::string& text) {
        // setText only on a real change, so the edit keeps its cursor and emits no textChanged.
        if (edit->text() != q(text)) {
            edit->setText(q(text));
        }
    };
    showText(eEVOfile, options.eEVOfile);
    showText(eXPLfile, options.eXPLfile);
    showText(eVideoExt, options.eVideoExt);
    showText(eAudioExt, options.eAudioExt);
    showText(eSubExt, options.eSubExt);
    showText(eWorkdir, options.eWorkdir);
    cbContinue->setChecked(options.cbContinue);
    cbFastCheck->setChecked(options.cbFastCheck);
    cbCountFr->setChecked(options.cbCountFr);
    cbDetails->setChecked(options.cbDetails);
    cbFilesForMuxing->setChecked(options.cbFilesForMuxing);
    cbMkvmergeJob->setChecked(options.cbMkvmergeJob);
    cbMatroskaFile->setChecked(options.cbMatroskaFile);
    syncing_ = false;
    // Called after syncing_ is cleared; it reads only buttons_ and commandRunning_.
    syncButtons();
}

// While a command runs no other command, browse or drop may start: they
// would share its source, outputs and stream table.
void TfMain::syncButtons() {
    const CommandButtons& buttons = buttons_;
    const bool idle = !commandRunning_;
    // A command button needs both its own flag and an idle window.
    bCheck->setEnabled(buttons.bCheck && idle);
    bReadXPL->setEnabled(buttons.bReadXPL && idle);
    bDemux->setEnabled(buttons.bDemux && idle);
    bRebuild->setEnabled(buttons.bRebuild && idle);
    // Cancel ignores idle: it is the only button live while a command runs.
    bCancel->setEnabled(buttons.bCancel);
    bbEVO->setEnabled(idle);
    bbXPL->setEnabled(idle);
    bbWorkdir->setEnabled(idle);
}

void TfMain::appendLogLine(const QString& line) {
    mMessage->appendPlainText(line);
}

void TfMain::setStatusText(const QString& text, int panel) {
    // Any other panel number is ignored.
    if (panel < 0 || panel > 1) {
        return;
    }
    const QString shown = " " + text;
    // The requested width is the text plus one 'a', the same test StatusLine uses, so the text
    // stands whole whenever the bar has room.
    statusLine->setPanel(panel, shown, statusLine->fontMetrics().horizontalAdvance(shown + "a"));
    if (panel == 1) {
        // The bar's tooltip keeps the progress text uncut, without the leading space.
        setHint(StatusBar, text);
    }
    // Commands run on this thread: a repaint that is only requested would
    // wait until the command ends.
    StatusBar->repaint();
}

int TfMain::statusPanelWidth(int panel) const {
    return statusLine->panelWidth(panel);
}

QString TfMain::statusPanelText(int panel) const {
    return statusLine->text(panel);
}

QString TfMain::shownStatusText(int panel) const {
    return statusLine->shownText(panel);
}

void TfMain::showPage(int index) {
    PageControl->setCurrentIndex(index);
}

void TfMain::commandWorkStarted() {
    workStarted_ = true;
    // The page is shown only when the command reports that its work started, not when its checks
    // refuse it.
    showPage(pageOf(runningCommand_));
}

void TfMain::setPassRunning(bool running) {
    // Cancel is on exactly while a pass runs.
    buttons_.bCancel = running;
    syncButtons();
}

void TfMain::runCommand(WindowCommand which, const std::function<void()>& command) {
    // The command handles input during its progress, so a second click can arrive while it runs;
    // it is refused here.
    if (commandRunning_) {
        return;
    }
    // Disabling the focused button moves the focus on; a keyboard user who
    // did not move it meanwhile finds it back on the button afterwards.
    QWidget* focused = focusWidget();
    commandRunning_ = true;
    runningCommand_ = which;
    workStarted_ = false;
    // With commandRunning_ set first, this disables every command and browse button before the
    // command starts.
    syncButtons();
    QWidget* movedTo = focusWidget();
    // workStarted_ is read when the command ends, after the host may have set it.
    auto ended = [this, which](CommandOutcome outcome) {
        commandEnded(buttons_, which, workStarted_, outcome, state_);
    };
    try {
        command();
        // Done only when the command returns without throwing.
        ended(CommandOutcome::Done);
    } catch (const CommandError& error) {
        ended(CommandOutcome::CommandFailed);
        // The model is shown before the message box, so the box opens over the updated window.
        syncFromModel();
        showError(QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        ended(CommandOutcome::OtherFailure);
        syncFromModel();
        showError(QString::fromStdString(error.what()));
    }
    // Cleared before the final sync, so the buttons come back on.
    commandRunning_ = false;
    syncFromModel();
    // Focus returns only when disabling the buttons moved it, and the user has not moved it since.
    if (focused != nullptr && focused != movedTo && focusWidget() == movedTo &&
        focused->isEnabled() && focused->isVisible()) {
        focused->setFocus(Qt::OtherFocusReason);
    }
    // A close asked for during the command was deferred by closeEvent.
    if (closeAfterCommand_) {
        close();
    }
}

void TfMain::bCheckClick() {
    runCommand(WindowCommand::ReadEvo, [this] { readEvoCommand(state_, host_); });
}

// The outputs' folder is made when missing, as the command line makes it.
void TfMain::bDemuxClick() {
    runCommand(WindowCommand::Demux, [this] {
        // Any failure to make the folder throws and ends the command as a failure.
        ensureOutputFolder(state_.options.eWorkdir);
        // The Matroska option writes the ticked streams in one pass in place of the demux.
        if (state_.options.cbMatroskaFile) {
            mkvCommand(state_, host_, tickedStreams(state_));
        } else {
            demuxCommand(state_, host_);
        }
    });
}

void TfMain::bReadXPLClick() {
    runCommand(WindowCommand::ReadXpl, [this] { readXplCommand(state_, host_); });
    // Only "Read XPL" changes the playlist view; it is shown after the command,
    // also after one that stopped with an error.
    showPlaylist();
}

namespace {

// Adds the node and, recursively, every descendant.
void addNode(QTreeWidgetItem* parent, const TreeNode& node) {
    auto* item = new QTreeWidgetItem(parent, QStringList(q(node.text)));
    for (const TreeNode& child : node.children) {
        addNode(item, child);
    }
}

}  // namespace

void TfMain::showPlaylist() {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(state_.playlist.tags.size()));
    for (const std::string& tag : state_.playlist.tags) {
        lines << q(tag);
    }
    mXPL->setPlainText(lines.join('\n'));
    tvXPL->clear();
    for (const TreeNode& node : state_.playlist.tree) {
        auto* item = new QTreeWidgetItem(tvXPL, QStringList(q(node.text)));
        for (const TreeNode& child : node.children) {
            addNode(item, child);
        }
    }
    // Every level is shown open.
    tvXPL->expandAll();
}

void TfMain::bRebuildClick() {
    runCommand(WindowCommand::Rebuild, [this] {
        ensureOutputFolder(state_.options.eWorkdir);
        rebuildCommand(state_, host_);
    });
}

void TfMain::bCancelClick() {
    // Confirmation is asked only while a demux runs; otherwise the request is set at once.
    if (!state_.DemuxRunning || confirmStop()) {
        state_.CancelRequested = true;
    }
}

void TfMain::bbEVOClick() {
    // Checked here as well as by the disabled button, since the slot can still be called directly.
    if (commandRunning_) {
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Source;
    request.title = "Choose the EVO file to demux";
    request.startFolder = q(state_.names.EVOdir);
    // The dialog holds the source chosen last, by the dialog or by a drop.
    request.offeredFile = nameOf(eEVOfile->text());
    const QString chosen = runFileDialog(request);
    // A cancelled dialog re-adopts the file it held.
    if (!chosen.isEmpty()) {
        state_.options.eEVOfile = s(chosen);
    }
    // EVOadj runs even after a cancel, re-deriving everything from the source the dialog held.
    EVOadj(state_);
    sourceChosen(buttons_, state_);
    rememberPlaylistFile();
    syncFromModel();
}

void TfMain::bbXPLClick() {
    if (commandRunning_) {
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Playlist;
    request.startFolder = q(state_.names.XPLdir);
    // The dialog offers the playlist it remembered, not the edit's text.
    request.offeredFile = nameOf(xplDialogFile_);
    const QString chosen = runFileDialog(request);
    if (!chosen.isEmpty()) {
        xplDialogFile_ = chosen;
    }
    // Even after a cancel the remembered path is written back. After a source outside a disc's
    // layout has set a bare name, a cancelled dialog restores the full path held before.
    state_.options.eXPLfile = s(xplDialogFile_);
    XPLadj(state_);
    playlistChosen(buttons_, state_);
    rememberPlaylistFile();
    syncFromModel();
}

void TfMain::bbWorkdirClick() {
    if (commandRunning_) {
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::OutputFolder;
    request.title = "Choose the output folder";
    // An empty folder means the program's current one: that is where the
    // outputs would go.
    request.startFolder = eWorkdir->text().isEmpty() ? QDir::currentPath() : eWorkdir->text();
    const QString chosen = runFileDialog(request);
    if (!chosen.isEmpty()) {
        // setText emits textChanged, and bindText then stores the folder in the model.
        eWorkdir->setText(QDir::toNativeSeparators(chosen));
    }
}

// The playlist dialog holds the playlist chosen, dropped or derived from the
// source last, with its folder; a bare name without a folder (a source outside
// a disc's layout) leaves it holding the one before.
void TfMain::rememberPlaylistFile() {
    const SourceNames& names = state_.names;
    // For example, XPLdir "disc\ADV_OBJ\" and XPLname "VPLST000.XPL" are remembered only when
    // eXPLfile is exactly "disc\ADV_OBJ\VPLST000.XPL".
    if (!names.XPLdir.empty() && state_.options.eXPLfile == names.XPLdir + names.XPLname) {
        xplDialogFile_ = q(state_.options.eXPLfile);
    }
}

void TfMain::dropFiles(const QStringList& paths) {
    if (paths.isEmpty() || commandRunning_) {
        return;
    }
    // Only the first file of a drop counts.
    const QString& path = paths.first();
    // Upper-cased, so ".evo" and ".Evo" match as well.
    const QString extension = q(extensionPart(s(path))).toUpper();
    if (extension == ".EVO" || extension == ".VOB") {
        state_.options.eEVOfile = s(path);
        EVOadj(state_);
        sourceChosen(buttons_, state_);
    } else if (extension == ".XPL") {
        state_.options.eXPLfile = s(path);
        XPLadj(state_);
        playlistChosen(buttons_, state_);
    } else {
        // Any other file changes nothing.
        return;
    }
    rememberPlaylistFile();
    syncFromModel();
}

bool TfMain::readSettingsOnce(QString& error) {
    if (!settingsRead_) {
        // Set before reading, so a read that fails is never tried again.
        settingsRead_ = true;
        try {
            RegRead();
        } catch (const CommandError& stopped) {
            settingsReadFailed_ = true;
            error = QString::fromStdString(stopped.what());
        }
    }
    // After a failure this keeps returning false, but the error text is given only once.
    return !settingsReadFailed_;
}

// The saved geometry is applied before the window first appears. The error is shown only after the
// show, so the message box has a visible parent.
void TfMain::setVisible(bool visible) {
    QString error;
    if (visible && !settingsRead_) {
        readSettingsOnce(error);
    }
    QMainWindow::setVisible(visible);
    if (!error.isEmpty()) {
        showError(error);
    }
}

void TfMain::FormActivate() {
    // Only the first activation goes on.
    if (activated_) {
        return;
    }
    activated_ = true;
    QString error;
    // When setVisible has already read the settings, error stays empty, so a failure is shown only
    // once.
    const bool read = readSettingsOnce(error);
    if (!error.isEmpty()) {
        showError(error);
    }
    // A read stopped by a value of the wrong type leaves the boxes as they are.
    if (!read) {
        return;
    }
    // Reached only after a full read of the settings.
    state_.boxes.Resetcbs();
    syncFromModel();
}

void TfMain::showEvent(QShowEvent* event) {
    setAcceptDrops(true);
    if (windowHandle() != nullptr) {
        // Exposes arrive on the native window, not the widget; the handle exists once the window
        // is shown.
        windowHandle()->installEventFilter(this);
    }
    QMainWindow::showEvent(event);
}

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        followFrame();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    } else if (event->type() == QEvent::WindowStateChange) {
        // The new state's geometry and frame may arrive after the change.
        placeLogo();
        // Deferred to the event loop, so followFrame sees the new state's geometry.
        QTimer::singleShot(0, this, [this] { followFrame(); });
    }
    QMainWindow::changeEvent(event);
}

void TfMain::closeEvent(QCloseEvent* event) {
    // Settings that were never read are never overwritten.
    if (settingsRead_ && !settingsWritten_) {
        RegWrite();
        settingsWritten_ = true;
    }
    if (commandRunning_) {
        // The running command goes on to its end; the program ends after it.
        closeAfterCommand_ = true;
        statusLine->setNote("Closing when the command ends");
        // Ignoring the event keeps the window open until runCommand calls close.
        event->ignore();
        return;
    }
    event->accept();
}

void TfMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    followFrame();
}

void TfMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The layout follows the new client size once the base class has resized the children.
    layout_.apply(client_->size());
    followFrame();
}

// The window system tells the frame's size only once it shows the window, and
// tells it anew after a change of state (a maximised window may lose its
// borders), sometimes after the resize that the change brought. So the
// minimum outer size, a saved outer size and the logo, which all count the
// frame, follow every event that may bring it.
void TfMain::followFrame() {
    // Before the window is exposed the frame's size is not known, and only the logo follows.
    if (windowHandle() != nullptr && windowHandle()->isExposed()) {
        const QSize extra = frameExtra();
        // A maximised window may lose its borders, and the window manager
        // may tell so while the window is still normal: the minimum, which
        // is meant for the normal window, counts the widest frame seen.
        widestFrame_ = widestFrame_.expandedTo(extra);
        // For example, a frame of 8 x 31 followed by a borderless maximised one of 0 x 0 still
        // leaves 8 x 31 counted.
        setMinimumSize((kMinimumOuterSize - widestFrame_).expandedTo(QSize(0, 0)));
        // Only once the window has taken the geometry of its normal state: a
        // restored window may still have its maximised size for a moment.
        const bool settled = windowHandle()->geometry().size() == size();
        // A side of -1 in the waiting size keeps the current client side; (-1, -1) means nothing
        // waits.
        if (pendingOuterSize_ != QSize(-1, -1) && windowState() == Qt::WindowNoState && settled) {
            const QSize outer = pendingOuterSize_;
            pendingOuterSize_ = QSize(-1, -1);
            // A waiting outer size of 500 x 400 with a frame of 16 x 39 gives a client size of 484
            // x 361.
            resize(outer.width() < 0 ? width() : outer.width() - extra.width(),
                   outer.height() < 0 ? height() : outer.height() - extra.height());
        }
    }
    placeLogo();
}

// The window's own frame geometry may lag behind a change of the frame, so
// the window system is asked for the frame afresh.
QMargins TfMain::frameMargins() const {
    if (windowHandle() != nullptr) {
        return windowHandle()->frameMargins();
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // Without a native window the margins come from the widget's outer and inner geometry.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QRect TfMain::outerGeometry() const {
    return geometry().marginsAdded(frameMargins());
}

QSize TfMain::frameExtra() const {
    const QMargins margins = frameMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

// Before the window is shown the frame's size is not known: the size is
// applied to the client area and corrected by followFrame.
void TfMain::setOuterSize(int outerWidth, int outerHeight) {
    // Before the window is shown the extra size may be zero, so the outer size first lands on the
    // client area.
    const QSize extra = frameExtra();
    resize(outerWidth < 0 ? width() : outerWidth - extra.width(),
           outerHeight < 0 ? height() : outerHeight - extra.height());
    // Kept only while the frame is unknown; followFrame applies it once the window is exposed and
    // normal.
    if (windowHandle() == nullptr || !windowHandle()->isExposed()) {
        if (outerWidth >= 0) {
            pendingOuterSize_.setWidth(outerWidth);
        }
        if (outerHeight >= 0) {
            pendingOuterSize_.setHeight(outerHeight);
        }
    }
}

QSize TfMain::savedOuterSize() const {
    const QSize outer = outerGeometry().size();
    // Each side waiting from RegRead wins over the current outer side.
    return {pendingOuterSize_.width() < 0 ? outer.width() : pendingOuterSize_.width(),
            pendingOuterSize_.height() < 0 ? outer.height() : pendingOuterSize_.height()};
}

// The width the user gave the tree with the splitter; kept here because the
// splitter lays out its sides only once its page is shown.
int TfMain::treeWidth() const {
    return treeWidth_;
}

void TfMain::setTreeWidth(int width) {
    // The floor of 50 matches the tree's minimum width.
    treeWidth_ = std::max(width, 50);
    const QList<int> sizes = splXPL->sizes();
    // Before the page is shown both sizes may be 0: a width of 200 then gives sizes of 200 and 50.
    const int total = std::max(sizes.value(0) + sizes.value(1), treeWidth_ + 50);
    splXPL->setSizes({treeWidth_, total - treeWidth_});
}

int TfMain::outerWidth() const {
    return outerGeometry().width();
}

void TfMain::placeLogo() {
    const int width = outerWidth();
    // An outer width of 500 places the logo at 500 / 2 - 63 = 187; widths up to 432 keep the
    // design's 153.
    const int left = width > 432 ? width / 2 - 63 : 153;
    // The logo follows the bottom edge: a client area 40 pixels taller than the design puts its
    // top at 332.
    const int top = 292 + client_->height() - kDesignCentralSize.height();
    imLogo->setGeometry(left, top, 125, 31);
}

}  // namespace tarnwick::ui
