#pragma once

#include <QString>

class QWidget;

namespace tarnwick::ui {

// What the window asks of a file or folder dialog. The window fills it in and
// hands it to its dialog hook, which a test may answer in place of the dialog.
struct FileDialogRequest {
    enum class Kind {
        Source,        // an EVO or VOB file
        Playlist,      // the disc's VPLST000.XPL
        OutputFolder,  // the folder the outputs are written to
    };
    Kind kind = Kind::Source;
    QString title;        // empty: the system's default title
    QString startFolder;  // empty: the program's current folder
    QString offeredFile;  // the name shown in the file name field
};

// Shows the platform's dialog; returns the chosen path, or an empty text
// when the user cancels.
QString showFileDialog(QWidget* parent, const FileDialogRequest& request);

}  // namespace tarnwick::ui
