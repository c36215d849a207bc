/*
 * Draws a dimmed cover with a fixed-size panel in its middle and turns both ways of leaving it
 * into one signal. The constructor builds the panel once; after that the event handlers keep it
 * centred, bring the cover to the front and give it the keyboard. The cover neither hides nor
 * deletes itself on closeRequested, so whoever receives the signal must do that.
 */
#include "widgets/standinframe.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 160;

} // namespace

StandInFrame::StandInFrame(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("standInFrame"));
    // Escape must reach the cover, which takes the focus when it shows.
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("standInPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setFixedSize(kPanelWidth, kPanelHeight);
    m_panel->setStyleSheet(QStringLiteral(
        "#standInPanel { background: #2a3142; border: 1px solid #5a6a8a; border-radius: 6px; }"
        "#standInTitle { color: #e8ecf4; font-size: 18px; font-weight: bold; }"
        "#standInClose { color: #ffffff; background: #3d6fd1; border: none; border-radius: 4px;"
        " min-width: 96px; min-height: 32px; }"
        "#standInClose:pressed { background: #2c55a8; }"));

    m_title = new QLabel(title, m_panel);
    m_title->setObjectName(QStringLiteral("standInTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    m_close = new QPushButton(tr("关闭"), m_panel);
    m_close->setObjectName(QStringLiteral("standInClose"));
    connect(m_close, &QPushButton::clicked, this, &StandInFrame::closeRequested);

    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(16, 16, 16, 16);
    // The stretch of 1 gives the title all the spare height, which keeps the button at the panel's
    // bottom edge.
    layout->addWidget(m_title, 1);
    layout->addWidget(m_close, 0, Qt::AlignHCenter);
}

QString StandInFrame::title() const
{
    return m_title->text();
}

void StandInFrame::paintEvent(QPaintEvent *)
{
    // Shade the page below, so the operator sees that it waits for this pop-up.
    QPainter painter(this);
    // An alpha of 150 out of 255 lets about 41% of the page's brightness through.
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
}

void StandInFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout holds the panel, so it is centred by hand here: a 1920 x 1080 cover puts it at
    // (800, 460).
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
}

void StandInFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    setFocus(Qt::PopupFocusReason);
}

void StandInFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        // Returning without the base call leaves the event accepted, so Escape does not travel on
        // to the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}
