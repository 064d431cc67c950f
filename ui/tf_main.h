#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "engine/program_state.h"
#include "ui/anchored_layout.h"
#include "ui/gui_host.h"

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

inline constexpr const char* kApplicationTitle = "HD DVD Tarnwick";
inline constexpr const char* kWindowCaption = "Tarnwick 0.616 (based on Veldrin's demux 0.6)";
// The client area the controls are placed in, status bar included.
inline constexpr QSize kDesignClientSize{362, 346};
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
    std::function<bool()> confirmStop;                    // "Are you sure to stop demuxing?"
    std::function<void(const QString&)> showError;        // the application's error box
    std::function<QString(bool playlist)> runOpenDialog;  // the chosen path, empty on cancel
    std::function<std::unique_ptr<QSettings>()> openSettings;

    // The handlers of the window's controls and events, as the user reaches them.
    void bCheckClick();
    void bDemuxClick();
    void bReadXPLClick();
    void bRebuildClick();
    void bCancelClick();
    void bbEVOClick();
    void bbXPLClick();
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

    bool commandRunning() const { return commandRunning_; }
    ProgramState& state() { return state_; }
    int statusPanelWidth(int panel) const;
    QString statusPanelText(int panel) const;
    int outerWidth() const;
    int treeWidth() const;
    void setTreeWidth(int width);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildControls();
    void buildPages();
    void buildStreamPage(QWidget* page, const char* family, int boxes, const char* caption);
    void buildXplPage(QWidget* page);
    void buildOptionsPage(QWidget* page);
    void buildStatusBar();
    void connectModel();
    void placeLogo();
    void runCommand(const std::function<void()>& command);
    void showPlaylist();
    void streamBoxToggled(StreamBox& model, bool checked);

    ProgramState& state_;
    GuiHost host_;
    QWidget* client_ = nullptr;
    AnchoredLayout layout_;
    bool commandRunning_ = false;
    bool activated_ = false;
    bool closeAfterCommand_ = false;
    bool settingsWritten_ = false;
    bool syncing_ = false;
    int treeWidth_ = 96;
    QString evoDialogFile_;
    QString xplDialogFile_;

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
    std::array<class StatusPanel*, 2> statusPanels{};
    QPlainTextEdit* mMessage = nullptr;
    std::array<QCheckBox*, 8> cbVideo{};
    std::array<QCheckBox*, 16> cbAudio{};
    std::array<QCheckBox*, 16> cbSub{};
    QTreeWidget* tvXPL = nullptr;
    QSplitter* splXPL = nullptr;
    QPlainTextEdit* mXPL = nullptr;
    QGroupBox* gbFile = nullptr;
    QLineEdit* eVideoExt = nullptr;
    QLineEdit* eAudioExt = nullptr;
    QLineEdit* eSubExt = nullptr;
    QLineEdit* eWorkdir = nullptr;
    QCheckBox* cbContinue = nullptr;
    QCheckBox* cbFastCheck = nullptr;
    QCheckBox* cbCountFr = nullptr;
    QCheckBox* cbDetails = nullptr;
};

// A status bar panel whose width follows its text (set by the window) without
// ever forcing the window to grow.
class StatusPanel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;
    void setPanelWidth(int width) {
        width_ = width;
        updateGeometry();
    }
    int panelWidth() const { return width_; }
    QSize sizeHint() const override { return {width_, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  private:
    int width_ = 0;
};

// The font of the window: the design's Tahoma 8 point where the system has
// it, else the nearest narrow sans-serif of that size.
QFont windowFont();

}  // namespace tarnwick::ui
