#include "ui/anchored_layout.h"

namespace tarnwick::ui {

namespace {

// One axis: returns the new start and length. A widget anchored to the near
// side only (or to neither) stays where it is.
std::pair<int, int> stretch(int start, int length, bool nearAnchored, bool farAnchored,
                            int growth) {
    if (!farAnchored) {
        return {start, length};
    }
    return nearAnchored ? std::pair{start, length + growth} : std::pair{start + growth, length};
}

}  // namespace

QRect AnchoredLayout::anchoredRect(QRect rect, unsigned anchors, QSize design, QSize size) {
    const auto [x, width] = stretch(rect.x(), rect.width(), anchors & AnchorLeft,
                                    anchors & AnchorRight, size.width() - design.width());
    const auto [y, height] = stretch(rect.y(), rect.height(), anchors & AnchorTop,
                                     anchors & AnchorBottom, size.height() - design.height());
    return QRect(x, y, width, height);
}

void AnchoredLayout::place(QWidget* widget, QRect designRect, unsigned anchors) {
    items_.push_back({widget, designRect, anchors});
    widget->setGeometry(designRect);
}

void AnchoredLayout::apply(QSize size) const {
    for (const Item& item : items_) {
        item.widget->setGeometry(anchoredRect(item.rect, item.anchors, design_, size));
    }
}

}  // namespace tarnwick::ui
