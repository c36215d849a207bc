// The close cross, drawn in the ink that reads on the background under it.
#include "widgets/closecross.h"

#include "widgets/styledpaint.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

QIcon closeCrossIcon(const QColor &background)
{
    const QColor light(Qt::white), dark(0x40, 0x40, 0x40);
    const QColor ink = StyledPaint::contrastRatio(light, background) >= StyledPaint::contrastRatio(dark, background)
                           ? light
                           : dark;
    QPixmap drawn(60, 60);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPoint(14, 14), QPoint(46, 46));
    p.drawLine(QPoint(14, 46), QPoint(46, 14));
    p.end();
    return QIcon(drawn);
}
