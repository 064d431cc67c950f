#include "ui/folder_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarnwick::ui {

QIcon folderGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor outline(122, 88, 20);
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(1, 3);
    back.lineTo(6, 3);
    back.lineTo(7, 4);
    back.lineTo(13, 4);
    back.lineTo(13, 13);
    back.lineTo(1, 13);
    back.closeSubpath();
    painter.setPen(outline);
    painter.setBrush(QColor(232, 190, 86));
    painter.drawPath(back);
    // A sheet of paper sticking out.
    painter.setBrush(Qt::white);
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(3, 5, 8, 5);
    // The open front flap, tilted forward.
    QPainterPath front;
    front.moveTo(1, 13);
    front.lineTo(3, 7);
    front.lineTo(15, 7);
    front.lineTo(13, 13);
    front.closeSubpath();
    painter.setPen(outline);
    painter.setBrush(QColor(252, 216, 120));
    painter.drawPath(front);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace tarnwick::ui
