// The window's settings: read once, before the window first appears, and
// written when it closes. On Windows they live in the registry key
// HKEY_CURRENT_USER\Software\Marrowfen\Tarnwick, elsewhere in the user's
// configuration folder.

#include <QSettings>
#include <QSplitter>
#include <QVariant>

#include "base/errors.h"
#include "ui/tf_main.h"

namespace tarnwick::ui {

namespace {

namespace key {
// RegRead and RegWrite share these names; a changed name leaves a stored value unread.
constexpr const char* kWindowState = "WindowState";
constexpr const char* kTop = "Top";
constexpr const char* kLeft = "Left";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kTreeWidth = "TreeWidth";
constexpr const char* kAudioExt = "AudioExt";
constexpr const char* kVideoExt = "VideoExt";
constexpr const char* kSubExt = "SubExt";
constexpr const char* kWorkdir = "Workdir";
constexpr const char* kEvoDir = "EVOdir";
constexpr const char* kXplDir = "XPLdir";
constexpr const char* kContinue = "Continue";
constexpr const char* kFastCheck = "FastCheck";
constexpr const char* kCountFrames = "CountFrames";
constexpr const char* kDetails = "Details";
constexpr const char* kFilesForMuxing = "FilesForMuxing";
constexpr const char* kMkvmergeJob = "MkvmergeJob";
constexpr const char* kMatroskaFile = "MatroskaFile";
}  // namespace key

// Thrown as a CommandError, so readSettingsOnce catches it and shows its text to the user.
[[noreturn]] void invalidType(const char* name) {
    throw CommandError(std::string("Invalid data type for '") + name + "'");
}

// A value of the wrong type stops the read; values before it stay applied.
class SettingsReader {
  public:
    // Holds the store by reference: the store must outlive the reader.
    explicit SettingsReader(QSettings& settings) : settings_(settings) {}

    template <typename Apply>
    void integer(const char* name, Apply apply) {
        // A missing key leaves the target as it is, so the window keeps its design value for it.
        if (!settings_.contains(name)) {
            return;
        }
        const QVariant value = settings_.value(name);
        bool ok = false;
        // Every value is read through its text, so the integer 12, "12" and " 12 " all give 12,
        // while "12px" or an empty text fails.
        const int number = value.toString().trimmed().toInt(&ok);
        // A list of one entry would pass as its text, so lists are refused outright.
        if (!ok || value.typeId() == QMetaType::QStringList) {
            invalidType(name);
        }
        // Reached only with a valid number: invalidType never returns.
        apply(number);
    }

    template <typename Apply>
    void text(const char* name, Apply apply) {
        if (!settings_.contains(name)) {
            return;
        }
        const QVariant value = settings_.value(name);
        // Lists are refused here for the same reason; any other value that converts to text is
        // accepted as it stands.
        if (value.typeId() == QMetaType::QStringList || !value.canConvert<QString>()) {
            invalidType(name);
        }
        apply(value.toString());
    }

  private:
    QSettings& settings_;
};

}  // namespace

// Keys are read in a fixed order. A value of the wrong type throws at that point, and every value
// read before it stays applied.
void TfMain::RegRead() {
    auto settings = openSettings();
    // A store with no keys at all leaves the constructor's geometry and the model's values
    // untouched.
    if (settings->allKeys().isEmpty()) {
        return;  // the first run: the window keeps its design
    }
    SettingsReader read(*settings);
    // The saved size is the outer one, frame included.
    read.integer(key::kWidth, [&](int value) { setOuterSize(value, -1); });
    // Width and height are set one at a time; -1 keeps the other side as it is.
    read.integer(key::kHeight, [&](int value) { setOuterSize(-1, value); });
    // Each call keeps the other coordinate of the current outer position, so reading Top and then
    // Left places the window at the saved Left and Top.
    read.integer(key::kTop, [&](int value) { move(outerGeometry().x(), value); });
    read.integer(key::kLeft, [&](int value) { move(value, outerGeometry().y()); });
    // RegWrite stores 2 for maximised, 1 for minimised and 0 for every other state.
    read.integer(key::kWindowState, [&](int value) {
        // Values beyond the three states show the window normally.
        setWindowState(value == 2   ? Qt::WindowMaximized
                       : value == 1 ? Qt::WindowMinimized
                                    : Qt::WindowNoState);
    });
    // setTreeWidth raises anything below 50 to 50.
    read.integer(key::kTreeWidth, [&](int value) { setTreeWidth(value); });
    // toStdString gives UTF-8, the form the rest of the window converts back from.
    auto textInto = [&](const char* name, std::string& target) {
        read.text(name, [&](const QString& value) { target = value.toStdString(); });
    };
    textInto(key::kAudioExt, state_.options.eAudioExt);
    textInto(key::kVideoExt, state_.options.eVideoExt);
    textInto(key::kSubExt, state_.options.eSubExt);
    textInto(key::kWorkdir, state_.options.eWorkdir);
    textInto(key::kEvoDir, state_.names.EVOdir);
    textInto(key::kXplDir, state_.names.XPLdir);
    // Any non-zero integer ticks the option; a text that is not an integer stops the read.
    auto flagInto = [&](const char* name, bool& target) {
        read.integer(name, [&](int value) { target = value != 0; });
    };
    // Each value shows at once, even when a later one stops the read.
    syncFromModel();
    flagInto(key::kContinue, state_.options.cbContinue);
    flagInto(key::kFastCheck, state_.options.cbFastCheck);
    flagInto(key::kCountFrames, state_.options.cbCountFr);
    flagInto(key::kDetails, state_.options.cbDetails);
    flagInto(key::kFilesForMuxing, state_.options.cbFilesForMuxing);
    flagInto(key::kMkvmergeJob, state_.options.cbMkvmergeJob);
    flagInto(key::kMatroskaFile, state_.options.cbMatroskaFile);
    // Shows the flags just read, as the first sync showed the texts.
    syncFromModel();
}

// Writes every key each time. The final sync pushes the values to the store before the window goes
// away.
void TfMain::RegWrite() {
    auto settings = openSettings();
    const Qt::WindowStates states = windowState();
    // Maximised wins when both flags are set: maximised and minimised together give 2.
    const int stateValue = states & Qt::WindowMaximized ? 2 : states & Qt::WindowMinimized ? 1 : 0;
    settings->setValue(key::kWindowState, stateValue);
    // A maximised window writes no position or size, so the store keeps the normal geometry
    // written last.
    if (stateValue != 2) {
        const QRect outer = outerGeometry();
        // savedOuterSize prefers a size still waiting from RegRead. A window closed before its
        // frame was known therefore saves the size it was given, not the guessed one.
        const QSize size = savedOuterSize();
        settings->setValue(key::kTop, outer.y());
        settings->setValue(key::kLeft, outer.x());
        settings->setValue(key::kWidth, size.width());
        settings->setValue(key::kHeight, size.height());
    }
    // The width kept by the splitter's handler, valid even when the XPL page was never shown.
    settings->setValue(key::kTreeWidth, treeWidth());
    settings->setValue(key::kAudioExt, QString::fromStdString(state_.options.eAudioExt));
    settings->setValue(key::kVideoExt, QString::fromStdString(state_.options.eVideoExt));
    settings->setValue(key::kSubExt, QString::fromStdString(state_.options.eSubExt));
    settings->setValue(key::kWorkdir, QString::fromStdString(state_.options.eWorkdir));
    settings->setValue(key::kEvoDir, QString::fromStdString(state_.names.EVOdir));
    settings->setValue(key::kXplDir, QString::fromStdString(state_.names.XPLdir));
    // Flags are stored as 1 or 0, which flagInto reads back as ticked or not.
    settings->setValue(key::kContinue, state_.options.cbContinue ? 1 : 0);
    settings->setValue(key::kFastCheck, state_.options.cbFastCheck ? 1 : 0);
    settings->setValue(key::kCountFrames, state_.options.cbCountFr ? 1 : 0);
    settings->setValue(key::kDetails, state_.options.cbDetails ? 1 : 0);
    settings->setValue(key::kFilesForMuxing, state_.options.cbFilesForMuxing ? 1 : 0);
    settings->setValue(key::kMkvmergeJob, state_.options.cbMkvmergeJob ? 1 : 0);
    settings->setValue(key::kMatroskaFile, state_.options.cbMatroskaFile ? 1 : 0);
    settings->sync();
}

}  // namespace tarnwick::ui
