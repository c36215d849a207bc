#include "widgets/busyparts.h"

#include "widgets/qprogressindicator.h"

#include <QApplication>
#include <QColor>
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

namespace {
constexpr int kWheelSide = 80;
constexpr int kTipHeight = 30;
constexpr int kCancelHeight = 30;
constexpr int kCancelGap = 10;
constexpr int kMargin = 16;

// The tip's size as its text needs it, with the sheets that apply to it.
QSize tipSize(QLabel *tip, int minWidth)
{
    tip->ensurePolished();
    const QSize hint = tip->sizeHint();
    return {qMax(minWidth, hint.width()), qMax(kTipHeight, hint.height())};
}
} // namespace

QLabel *makeTip(QWidget *parent, const QColor &ink)
{
    auto *tip = new QLabel(parent);
    tip->setAlignment(Qt::AlignCenter);
    // A widget's own sheet wins over the application's, whatever its selectors.
    tip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(ink.name()));
    return tip;
}

void layOut(QWidget *panel, QProgressIndicator *wheel, QLabel *tip, QPushButton *cancel, int tipWidth, int cancelWidth)
{
    const int hw = panel->width() / 2;
    const int hh = panel->height() / 2;
    wheel->setGeometry(hw - kWheelSide / 2, hh - kWheelSide / 2, kWheelSide, kWheelSide);
    const QSize text = tipSize(tip, tipWidth);
    tip->setGeometry(hw - text.width() / 2, hh + kWheelSide / 2, text.width(), text.height());
    cancel->setGeometry(hw - cancelWidth / 2, hh + kWheelSide / 2 + text.height() + kCancelGap, cancelWidth,
                        kCancelHeight);
}

void fitToParts(QWidget *panel, QLabel *tip, QPushButton *cancel, int cancelWidth)
{
    // The text is centred in the tip, so what shows of it is its own width.
    const QSize text = tipSize(tip, 0);
    int width = qMax(kWheelSide, text.width());
    // The cancel button sits below the tip's place, filled or not.
    int below = kWheelSide / 2 + (tip->text().isEmpty() && cancel->isHidden() ? 0 : text.height());
    if (!cancel->isHidden()) {
        width = qMax(width, cancelWidth);
        below += kCancelGap + kCancelHeight;
    }
    // Everything is laid out from the centre down, so the panel is twice what lies below it.
    const QSize needed(width + 2 * kMargin, 2 * (below + kMargin));
    const QSize grown = panel->size().expandedTo(needed);
    if (grown != panel->size())
        panel->resize(grown);
}

void moveToCenter(QWidget *self, const QWidget *w)
{
    const QWidget *ref = w ? w : QApplication::desktop();
    self->move((ref->width() - self->width()) / 2, (ref->height() - self->height()) / 2);
}

} // namespace BusyParts
