#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QLabel;

namespace tarnwick::ui {

// The two panels of the status bar, side by side. Each panel asks for the
// width the window gives it; the last one reaches to the right edge. When the
// bar is too narrow for both, the activity of panel 0 gives way first, cut at
// its end where the file name stands, so that the progress of panel 1 with its
// remaining time stays whole; only when that is not enough is panel 1 cut, at
// its start. A note, while one is set, stands whole in panel 0 instead of its
// text, and panel 1 is cut at its start to make room for it.
class StatusLine : public QWidget {
    Q_OBJECT

  public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setPanel(int panel, const QString& text, int width);
    QString text(int panel) const { return texts_[index(panel)]; }
    int panelWidth(int panel) const { return widths_[index(panel)]; }
    // What the panel shows: its text, cut to fit, or the note.
    QString shownText(int panel) const;
    QLabel* label(int panel) const { return labels_[index(panel)]; }
    void setNote(const QString& note);

    // The status bar never makes the window wider.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    static std::size_t index(int panel) { return panel == 0 ? 0 : 1; }
    void relayout();

    std::array<QLabel*, 2> labels_{};
    std::array<QString, 2> texts_;
    std::array<int, 2> widths_{};
    QString note_;
};

}  // namespace tarnwick::ui
