#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "commands/program_state.h"
#include "ui/anchored_layout.h"
#include "ui/command_buttons.h"
#include "ui/file_dialog.h"
#include "ui/gui_host.h"
#include "ui/status_line.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace tarnwick::ui {

class FrameWatch;

inline constexpr const char* kApplicationTitle = "HD DVD Tarnwick";
inline constexpr const char* kWindowCaption = "Tarnwick 0.616 (based on Veldrin's demux 0.6)";
// The client area the controls are placed in, status bar included.
inline constexpr QSize kDesignClientSize{362, 346};
// The smallest the window may become, its frame included.
inline constexpr QSize kMinimumOuterSize{370, 380};
inline constexpr int kStatusBarHeight = 21;

// The one window of the desktop program. It shows the core's model and
// forwards clicks to the core's commands; while a command runs it lets no
// other command, browse or drop start.
class TfMain : public QMainWindow {
    Q_OBJECT

  public:
    explicit TfMain(ProgramState& state, QWidget* parent = nullptr);
    ~TfMain() override;

    // Hooks a test replaces; by default they show the platform's dialogs.
    std::function<bool()> confirmStop;              // "Are you sure to stop demuxing?"
    std::function<void(const QString&)> showError;  // the application's error box
    // The chosen path, empty on cancel.
    std::function<QString(const FileDialogRequest&)> runFileDialog;
    std::function<std::unique_ptr<QSettings>()> openSettings;

    // The handlers of the window's controls and events, as the user reaches them.
    void bCheckClick();
    void bDemuxClick();
    void bReadXPLClick();
    void bRebuildClick();
    void bCancelClick();
    void bbEVOClick();
    void bbXPLClick();
    void bbWorkdirClick();
    void FormActivate();
    void RegRead();
    void RegWrite();
    void dropFiles(const QStringList& paths);

    // Used by the host.
    void appendLogLine(const QString& line);
    void setStatusText(const QString& text, int panel);
    void syncFromModel();
    void syncButtons();
    void showPage(int index);
    // The running command passed its checks: its page shows, its button is
    // off until it ends.
    void commandWorkStarted();
    void setPassRunning(bool running);

    bool commandRunning() const { return commandRunning_; }
    ProgramState& state() { return state_; }
    CommandButtons& buttons() { return buttons_; }
    int statusPanelWidth(int panel) const;
    QString statusPanelText(int panel) const;
    QString shownStatusText(int panel) const;
    int outerWidth() const;
    int treeWidth() const;
    void setTreeWidth(int width);

    // The settings are read before the window first appears, so that
    // whatever happens to its activation, a close never saves settings that
    // were not read.
    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void buildPages();
    void buildStreamPage(QWidget* page, StreamKind kind, const char* family, const char* caption);
    std::span<QCheckBox*> checkBoxes(StreamKind kind);
    void buildXplPage(QWidget* page);
    void buildOptionsPage(QWidget* page);
    void buildStatusBar();
    void chainFocus();
    void connectModel();
    bool readSettingsOnce(QString& error);
    void followFrame();
    QMargins frameMargins() const;
    QRect outerGeometry() const;
    QSize frameExtra() const;
    void setOuterSize(int width, int height);
    QSize savedOuterSize() const;
    void placeLogo();
    void runCommand(WindowCommand which, const std::function<void()>& command);
    void showPlaylist();
    void streamBoxToggled(StreamBox& model, bool checked);
    void rememberPlaylistFile();

    ProgramState& state_;
    GuiHost host_;
    QWidget* client_ = nullptr;
    AnchoredLayout layout_;
    CommandButtons buttons_;
    bool commandRunning_ = false;
    WindowCommand runningCommand_ = WindowCommand::ReadEvo;
    bool workStarted_ = false;
    bool activated_ = false;
    bool closeAfterCommand_ = false;
    bool settingsRead_ = false;
    bool settingsReadFailed_ = false;
    bool settingsWritten_ = false;
    // A saved outer size read before the window system told the frame's
    // size; -1 where none is waiting.
    QSize pendingOuterSize_{-1, -1};
    QSize widestFrame_{0, 0};
    bool syncing_ = false;
    int treeWidth_ = 96;
    QString xplDialogFile_;  // the file the playlist dialog holds
    std::unique_ptr<FrameWatch> frameWatch_;

  public:
    // The controls, named as the window names them.
    QLineEdit* eEVOfile = nullptr;
    QToolButton* bbEVO = nullptr;
    QPushButton* bCheck = nullptr;
    QLineEdit* eXPLfile = nullptr;
    QToolButton* bbXPL = nullptr;
    QPushButton* bReadXPL = nullptr;
    QTabWidget* PageControl = nullptr;
    QPushButton* bDemux = nullptr;
    QPushButton* bRebuild = nullptr;
    QLabel* imLogo = nullptr;
    QPushButton* bCancel = nullptr;
    QStatusBar* StatusBar = nullptr;
    StatusLine* statusLine = nullptr;
    QPlainTextEdit* mMessage = nullptr;
    std::array<QCheckBox*, kBoxSlots.video> cbVideo{};
    std::array<QCheckBox*, kBoxSlots.audio> cbAudio{};
    std::array<QCheckBox*, kBoxSlots.subpicture> cbSub{};
    QTreeWidget* tvXPL = nullptr;
    QSplitter* splXPL = nullptr;
    QPlainTextEdit* mXPL = nullptr;
    QGroupBox* gbFile = nullptr;
    QLineEdit* eVideoExt = nullptr;
    QLineEdit* eAudioExt = nullptr;
    QLineEdit* eSubExt = nullptr;
    QLineEdit* eWorkdir = nullptr;
    QToolButton* bbWorkdir = nullptr;
    QCheckBox* cbContinue = nullptr;
    QCheckBox* cbFastCheck = nullptr;
    QCheckBox* cbCountFr = nullptr;
    QCheckBox* cbDetails = nullptr;
    QCheckBox* cbFilesForMuxing = nullptr;
    QCheckBox* cbMkvmergeJob = nullptr;
    QCheckBox* cbMatroskaFile = nullptr;
};

// The font of the window: the design's Tahoma 8 point where the system has
// it, else the nearest narrow sans-serif of that size.
QFont windowFont();

}  // namespace tarnwick::ui
