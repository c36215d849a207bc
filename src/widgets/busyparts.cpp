#include "widgets/busyparts.h"

#include "widgets/qprogressindicator.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QPushButton>

namespace BusyParts {

QPushButton *makeCancelButton(QWidget *parent, const QString &text)
{
    auto *cancel = new QPushButton(text, parent);
    cancel->setToolTip(text);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    cancel->setStyleSheet(QStringLiteral(
        "QPushButton#cancelBtn{background-color: #edeef6;border-radius: 4px;font-family: \"Microsoft YaHei\";"
        "font-size: 14px;color: #333333;}QPushButton#cancelBtn::hover{background:#dcdeea}"));
    cancel->hide();
    return cancel;
}

QProgressIndicator *makeWheel(QWidget *parent)
{
    auto *wheel = new QProgressIndicator(parent);
    wheel->setColor(QColor(QStringLiteral("#00BB9E")));
    return wheel;
}

QLabel *makeTip(QWidget *parent)
{
    auto *tip = new QLabel(parent);
    tip->setAlignment(Qt::AlignCenter);
    return tip;
}

void moveToCenter(QWidget *self, const QWidget *w)
{
    const QWidget *ref = w ? w : QApplication::desktop();
    self->move((ref->width() - self->width()) / 2, (ref->height() - self->height()) / 2);
}

} // namespace BusyParts
