#include "ui/file_drop.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tarnwick::ui {

namespace {

// A drop only names the files: the source keeps them. Taking a drop as a
// move would let a file manager delete what it thinks was moved here.
bool takeAsCopy(QDropEvent& event) {
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions() & action) {
            event.setDropAction(action);
            event.accept();
            return true;
        }
    }
    event.ignore();
    return false;
}

}  // namespace

QStringList localFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            files << QDir::toNativeSeparators(url.toLocalFile());
        }
    }
    return files;
}

FileDropFilter::FileDropFilter(QObject* parent, std::function<bool()> accepting,
                               std::function<void(const QStringList&)> dropped)
    : QObject(parent), accepting_(std::move(accepting)), dropped_(std::move(dropped)) {}

void FileDropFilter::watch(QWidget* root) {
    root->installEventFilter(this);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool FileDropFilter::eventFilter(QObject* /*watched*/, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    // QDragEnterEvent and QDragMoveEvent are drop events too.
    auto& drag = static_cast<QDropEvent&>(*event);
    if (!drag.mimeData()->hasUrls()) {
        return false;
    }
    const QStringList files = localFiles(*drag.mimeData());
    if (files.isEmpty() || !accepting_()) {
        drag.ignore();
        return true;
    }
    if (takeAsCopy(drag) && type == QEvent::Drop) {
        dropped_(files);
    }
    return true;
}

}  // namespace tarnwick::ui
