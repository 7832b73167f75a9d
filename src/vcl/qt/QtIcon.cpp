#include "vcl/qt/QtIcon.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <numbers>

namespace vcl::qt {

QIcon ProgramIcon() {
    constexpr int size = 32;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // The tile.
    painter.setPen(QPen(QColor(20, 40, 80), 1));
    painter.setBrush(QColor(36, 72, 140));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 5, 5);

    // One and a half periods of a sine across the upper half.
    QPainterPath wave;
    constexpr int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double x = 3.0 + 26.0 * i / steps;
        const double y = 9.0 - 5.5 * std::sin(3.0 * std::numbers::pi * i / steps);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(120, 230, 160), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(wave);

    // "32" below it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 15, size, 17), Qt::AlignCenter, QStringLiteral("32"));
    painter.end();

    return QIcon(pixmap);
}

}  // namespace vcl::qt
