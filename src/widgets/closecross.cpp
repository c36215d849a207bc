// The close cross, drawn in the ink that reads on the background under it.
#include "widgets/closecross.h"

#include "base/colorcontrast.h"
#include "core/globaldata.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace {

// Gives the panel the keyboard whenever it is shown.
class TakesKeyboardOnShow : public QObject
{
public:
    explicit TakesKeyboardOnShow(QWidget *panel) : QObject(panel), m_panel(panel) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && event->type() == QEvent::Show) {
            QWidget *focus = m_panel->window()->focusWidget();
            if (!focus || (focus != m_panel && !m_panel->isAncestorOf(focus)))
                m_panel->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    QPointer<QWidget> m_panel;
};

} // namespace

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

QToolButton *addDialogCloseCross(QDialog *dialog, QBoxLayout *column)
{
    auto *cross = new QToolButton(dialog);
    cross->setObjectName(QStringLiteral("closeCross"));
    // The colour the dialog is drawn in: the style sheet's, once it has been applied.
    dialog->ensurePolished();
    setCloseCross(cross, dialog->palette().color(dialog->backgroundRole()));
    cross->setIconSize(QSize(36, 36));
    const int side = int(48 * GlobalData::instance()->sizeRatio());
    cross->setFixedSize(side, side);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(cross);
    column->insertLayout(0, row);
    // Queued, so the dialog's modal run ends from the event loop, not inside the click.
    QObject::connect(cross, &QToolButton::clicked, dialog, &QDialog::reject, Qt::QueuedConnection);
    return cross;
}

void closeOnEscape(QWidget *panel, QAbstractButton *closeControl)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, closeControl, &QAbstractButton::click);
    panel->installEventFilter(new TakesKeyboardOnShow(panel));
}
