#include "ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace tarnwick::ui {

QString showFileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    if (!request.title.isEmpty()) {
        dialog.setWindowTitle(request.title);
    }
    dialog.setDirectory(request.startFolder);
    switch (request.kind) {
        case FileDialogRequest::Kind::Source:
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOption(QFileDialog::ReadOnly);
            dialog.setNameFilters(
                {"EVOB files (HD DVD) (*.evo *.EVO)", "VOB files (DVD) (*.vob *.VOB)"});
            dialog.setDefaultSuffix("EVO");
            dialog.setOption(QFileDialog::DontResolveSymlinks);
            break;
        case FileDialogRequest::Kind::Playlist:
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOption(QFileDialog::ReadOnly);
            dialog.setNameFilter("XPL (VPLST000.XPL)");
            dialog.setDefaultSuffix("xpl");
            break;
        case FileDialogRequest::Kind::OutputFolder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    // Only the name: a folder in it would move the dialog away from its
    // start folder.
    if (!request.offeredFile.isEmpty()) {
        dialog.selectFile(request.offeredFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    // Qt writes "/" everywhere; the core takes paths as the system writes
    // them (a backslash on Windows).
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

}  // namespace tarnwick::ui
