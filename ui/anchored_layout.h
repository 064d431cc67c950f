#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace tarnwick::ui {

enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
    AnchorAll = 15,
};

// Places widgets at their design rectangles and keeps them anchored to the
// sides of their parent as it is resized: a widget anchored left and right
// grows with the parent's width, one anchored right only moves with it, and
// the same holds vertically for top and bottom.
class AnchoredLayout {
  public:
    explicit AnchoredLayout(QSize designSize) : design_(designSize) {}

    void place(QWidget* widget, QRect designRect, unsigned anchors);
    // Repositions every placed widget for the parent's new size.
    void apply(QSize size) const;
    // Where the rectangle of a widget lands at a given parent size.
    static QRect anchoredRect(QRect designRect, unsigned anchors, QSize design, QSize size);

  private:
    struct Item {
        QWidget* widget;
        QRect rect;
        unsigned anchors;
    };
    QSize design_;
    std::vector<Item> items_;
};

}  // namespace tarnwick::ui
