/*
 * Builds a frameless strip, 63 pixels high, with a caption and two icon buttons, which the left
 * mouse button can drag. Button clicks leave as signalSetPos and signalHide, so the owner decides
 * what they do. A press stores the cursor and the widget's corner, and later moves are computed
 * from that pair until a release clears m_dragging.
 */
#include "settings/kvmcontrolform.h"

#include "widgets/closecross.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>
#include <QSpacerItem>
#include <QToolButton>

namespace {

// The bar's buttons are this blue; the close cross is drawn for it.
const QColor kBarButtonColor(0x33, 0x66, 0x99);

// The offsets picture: four arrows pointing out from the centre, the sign of moving the
// pointer's origin. Drawn, since no picture of it is built in.
QIcon offsetsIcon()
{
    QPixmap drawn(60, 60);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPoint(8, 30), QPoint(52, 30));
    p.drawLine(QPoint(30, 8), QPoint(30, 52));
    p.drawPolyline(QPolygon({QPoint(23, 14), QPoint(30, 7), QPoint(37, 14)}));
    p.drawPolyline(QPolygon({QPoint(23, 46), QPoint(30, 53), QPoint(37, 46)}));
    p.drawPolyline(QPolygon({QPoint(14, 23), QPoint(7, 30), QPoint(14, 37)}));
    p.drawPolyline(QPolygon({QPoint(46, 23), QPoint(53, 30), QPoint(46, 37)}));
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(drawn);
}

QToolButton *makeButton(QWidget *parent, const char *name, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(QSize(60, 60));
    // Tool buttons show only their icon by default, so this text appears only if the icon is null.
    button->setText(QStringLiteral("..."));
    // One style sheet serves both buttons.
    button->setObjectName(QStringLiteral("myToolButton"));
    return button;
}

} // namespace

KvmControlForm::KvmControlForm(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(400, 63);
    setMaximumHeight(63);
    setAttribute(Qt::WA_TranslucentBackground);
    // A single arg() call fills both %1 markers, since QString::arg replaces each occurrence of
    // the lowest-numbered one.
    setStyleSheet(QStringLiteral(
        "KvmControlForm { border: none; }"
        "QToolButton#myToolButton { background-color: %1; color: #99CC33; outline: none; border: none;"
        " font: bold 14pt; }"
        "QToolButton#myToolButton:pressed { background-color: %1; }"
        "QToolButton#myToolButton:hover { background-color: rgba(51, 54, 153, 240); }")
                      .arg(kBarButtonColor.name()));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setMinimumWidth(140);
    label_2->setAlignment(Qt::AlignCenter);
    label_2->setAttribute(Qt::WA_TranslucentBackground);
    label_2->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    // The label has the only stretch factor, so spare width goes to the caption and not to the
    // buttons.
    layout->addWidget(label_2, 1);
    toolButton_2 = makeButton(this, "toolButton_2", offsetsIcon());
    layout->addWidget(toolButton_2);
    toolButton = makeButton(this, "toolButton", closeCrossIcon(kBarButtonColor));
    layout->addWidget(toolButton);

    connect(toolButton, &QToolButton::clicked, this, &KvmControlForm::signalHide);
    connect(toolButton_2, &QToolButton::clicked, this, &KvmControlForm::signalSetPos);
}

void KvmControlForm::setTitle(const QString &title)
{
    label_2->setText(title);
}

QString KvmControlForm::title() const
{
    return label_2->text();
}

void KvmControlForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_pressGlobal = event->globalPos();
        m_pressCorner = pos();
    }
    // The base handler marks the event as ignored, so accept() has to come after it; the other way
    // round the press would go on to the parent widget.
    QWidget::mousePressEvent(event);
    // The bar takes its own presses; they never reach the remote PC.
    event->accept();
}

// The release of any button ends the drag, not just that of the left one.
void KvmControlForm::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
    event->accept();
}

// Works with global positions, because local ones shift as the bar moves under the cursor. With
// the corner at (200, 0) and a press at global (500, 300), a move to (530, 310) puts the corner at
// (230, 10).
void KvmControlForm::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(m_pressCorner + event->globalPos() - m_pressGlobal);
    QWidget::mouseMoveEvent(event);
    event->accept();
}

void KvmControlForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Alpha 100 of 255 is about 39 percent, so the picture below stays visible through the red.
    painter.setBrush(QColor(255, 0, 0, 100));
    painter.drawRect(rect());
}
