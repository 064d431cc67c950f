#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

namespace tarnwick::ui {

// Takes every drag of files that reaches the window or any widget inside it,
// so that a file dropped anywhere is chosen, never typed into an edit or a
// memo as its address. Drags of plain text are left to the widgets.
class FileDropFilter : public QObject {
  public:
    // `accepting` says whether a drop may be taken now; `dropped` receives
    // the local files of an accepted drop, in the order the system lists them.
    FileDropFilter(QObject* parent, std::function<bool()> accepting,
                   std::function<void(const QStringList&)> dropped);

    // Watches the widget and every widget inside it.
    void watch(QWidget* root);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool()> accepting_;
    std::function<void(const QStringList&)> dropped_;
};

// The local files among the addresses of a drag, in their order.
QStringList localFiles(const QMimeData& data);

}  // namespace tarnwick::ui
