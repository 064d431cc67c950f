/*
 * Lays out the two labels of the status bar across the widget's width. relayout runs after every
 * change of a panel's text, width or the note, and on every resize. It first decides both widths:
 * panel 1 gets whatever panel 0 leaves. Then it cuts each text with an ellipsis, panel 0 at its
 * end and panel 1 at its start.
 */
#include "ui/status_line.h"

#include <QLabel>
#include <algorithm>

namespace tarnwick::ui {

namespace {

// While panel 1 is cut, panel 0 keeps between a fifth and a third of the bar.
constexpr int kMinimumShare = 5;
// For a bar 500 pixels wide, the activity's floor lies between 100 and 166 pixels.
constexpr int kMaximumShare = 3;

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    for (std::size_t panel = 0; panel < labels_.size(); ++panel) {
        auto* label = new QLabel(this);
        label->setObjectName(panel == 0 ? "StatusPanel0" : "StatusPanel1");
        // Plain text, so a file name holding markup characters shows as it is.
        label->setTextFormat(Qt::PlainText);
        labels_[panel] = label;
    }
}

void StatusLine::setPanel(int panel, const QString& text, int width) {
    // Any panel number other than 0 selects panel 1.
    texts_[index(panel)] = text;
    widths_[index(panel)] = width;
    // updateGeometry makes the status bar ask again for the size hint, which sums both widths.
    updateGeometry();
    relayout();
}

QString StatusLine::shownText(int panel) const {
    return labels_[index(panel)]->text();
}

void StatusLine::setNote(const QString& note) {
    note_ = note;
    updateGeometry();
    relayout();
}

QSize StatusLine::sizeHint() const {
    return {widths_[0] + widths_[1], labels_[0]->sizeHint().height()};
}

QSize StatusLine::minimumSizeHint() const {
    // A minimum width of 0: any text can be cut, so the bar never holds the window wide.
    return {0, labels_[0]->minimumSizeHint().height()};
}

void StatusLine::resizeEvent(QResizeEvent* /*event*/) {
    relayout();
}

void StatusLine::relayout() {
    const QFontMetrics metrics = fontMetrics();
    // One 'a' of slack: the same measure that setStatusText adds when it asks for a width.
    const int margin = metrics.horizontalAdvance('a');
    // The note gets the same leading space as the texts that setStatusText passes in.
    const QString activity = note_.isEmpty() ? texts_[0] : ' ' + note_;
    // With a note set, its own measured width replaces the width the window asked for panel 0.
    const int wanted0 = note_.isEmpty() ? widths_[0] : metrics.horizontalAdvance(activity + 'a');
    const int wanted1 = widths_[1];
    const int available = width();

    // A note stands whole; the activity gives way down to its share.
    int width0 = std::min(wanted0, available);
    if (note_.isEmpty() && wanted0 + wanted1 > available) {
        // The activity keeps at least its verb, within a share of the bar.
        const QString verb = ' ' + activity.section(' ', 0, 0, QString::SectionSkipEmpty);
        const int verbWidth = metrics.horizontalAdvance(verb + QChar(0x2026)) + 2 * margin;
        const int floor0 = std::min(
            wanted0, std::clamp(verbWidth, available / kMinimumShare, available / kMaximumShare));
        // Trace: a 300-pixel bar, wanted0 200, wanted1 180, verb 80. The floor is min(200,
        // clamp(80, 60, 100)) = 80, so width0 = max(120, 80) = 120 and panel 1 gets its 180 whole.
        // With wanted1 260, width0 = 80 and panel 1 is cut to 220.
        width0 = std::max(available - wanted1, floor0);
    }
    // Never negative, even when the note alone is wider than the bar.
    const int width1 = std::max(available - width0, 0);

    auto fit = [&](const QString& text, Qt::TextElideMode mode, int width) {
        // A text that fits with one 'a' to spare stands whole; a longer one is cut to its width
        // less that margin.
        return metrics.horizontalAdvance(text + 'a') <= width
                   ? text
                   : metrics.elidedText(text, mode, std::max(width - margin, 0));
    };
    labels_[0]->setText(fit(activity, Qt::ElideRight, width0));
    labels_[1]->setText(fit(texts_[1], Qt::ElideLeft, width1));
    labels_[0]->setGeometry(0, 0, width0, height());
    labels_[1]->setGeometry(width0, 0, width1, height());
}

}  // namespace tarnwick::ui
