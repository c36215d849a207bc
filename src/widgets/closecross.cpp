// The close cross, drawn in the ink that reads on the background under it.
#include "widgets/closecross.h"

#include "base/colorcontrast.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPen>
#include <QPixmap>

QIcon closeCrossIcon(const QColor &background)
{
    const QColor ink = readableInk(background, QColor(Qt::white), QColor(0x40, 0x40, 0x40));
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

void setCloseCross(QAbstractButton *button, const QColor &face)
{
    const QColor opaque = face.toRgb();
    button->setIcon(closeCrossIcon(opaque));
    // The button's own sheet wins over the application's: a button face there (a light
    // bevel, a grey push button) would put the cross on another colour than it was drawn for.
    button->setStyleSheet(QStringLiteral("background-color: %1; border: none; padding: 0px;").arg(opaque.name()));
}
