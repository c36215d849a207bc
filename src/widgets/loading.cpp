/*
 * A busy panel with a wheel, a tip and a cancel button, and a see-through overlay that carries one
 * such panel. The panel leaves making, sizing and placing its parts to BusyParts, and lays them
 * out again on each resize and tip change. The overlay passes its calls on to the panel and
 * centres it after a change of tip, cancel button or its own size. A click on cancel only travels
 * outwards as signalOnCancel, from panel to overlay; stopping or hiding is left to whoever
 * listens.
 */
#include "widgets/loading.h"

#include "widgets/busyparts.h"
#include "widgets/qprogressindicator.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

MyLoading::MyLoading(QWidget *parent)
    : QWidget(parent)
{
    m_cancel = BusyParts::makeCancelButton(this, tr("取消"));
    connect(m_cancel, &QPushButton::clicked, this, &MyLoading::slotOnCancelClick);
    m_wheel = BusyParts::makeWheel(this);
    // Dark on the light panel, as the cancel button's text.
    m_tip = BusyParts::makeTip(this, QColor(QStringLiteral("#333333")));
    m_tip->setObjectName(QStringLiteral("loadingTipText"));
}

MyLoading::~MyLoading()
{
    delete m_wheel;
}

void MyLoading::setSize(int w, int h)
{
    resize(w, h);
}

void MyLoading::setCancelVisible(bool visible)
{
    m_cancel->setVisible(visible);
    BusyParts::fitToParts(this, m_tip, m_cancel, kCancelWidth);
}

void MyLoading::setTipText(const QString &text)
{
    m_tip->setText(text);
    m_tip->show();
    // Its text whole in every language, however small the panel was made.
    BusyParts::fitToParts(this, m_tip, m_cancel, kCancelWidth);
    // Laid out here as well, since a text that leaves the panel's size unchanged brings no
    // resizeEvent.
    BusyParts::layOut(this, m_wheel, m_tip, m_cancel, kTipWidth, kCancelWidth);
}

void MyLoading::showAsWindow(const QString &text)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(1, 1); // grown to its parts below, whatever size a window would take by default
    // Hidden before the text is set, so the last fit and layout find the button already gone.
    setCancelVisible(false);
    setTipText(text);
    // Comes after the text, as the position depends on the size the panel has grown to.
    moveToCenter(nullptr);
    show();
    startAnimation();
}

QString MyLoading::tipText() const
{
    return m_tip->text();
}

void MyLoading::moveToCenter(QWidget *w)
{
    BusyParts::moveToCenter(this, w);
}

void MyLoading::startAnimation()
{
    m_wheel->startAnimation();
}

void MyLoading::stopAnimation()
{
    m_wheel->stopAnimation();
}

bool MyLoading::isAnimating() const
{
    return m_wheel->isAnimated();
}

void MyLoading::slotOnCancelClick()
{
    emit signalOnCancel();
}

void MyLoading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(rect(), 1, 1);
}

void MyLoading::resizeEvent(QResizeEvent *event)
{
    BusyParts::layOut(this, m_wheel, m_tip, m_cancel, kTipWidth, kCancelWidth);
    QWidget::resizeEvent(event);
}

Loading::Loading(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    m_panel = new MyLoading(this);
    connect(m_panel, &MyLoading::signalOnCancel, this, &Loading::signalOnCancel);
}

Loading::~Loading()
{
    m_panel->stopAnimation();
    // Cut first, so no signal of the panel reaches an overlay that is being taken apart.
    disconnect(m_panel, nullptr, this, nullptr);
    delete m_panel;
}

void Loading::setSize(int w, int h)
{
    m_panel->setSize(w, h);
}

void Loading::setCancelVisible(bool visible)
{
    m_panel->setCancelVisible(visible);
    centrePanel();
}

void Loading::setTipText(const QString &text)
{
    m_panel->setTipText(text);
    centrePanel(); // the panel may have grown to its text
}

void Loading::centrePanel()
{
    // A 300 by 100 panel in an 800 by 600 overlay lands at 250, 250; one wider than the overlay
    // gets a negative x and sticks out on both sides.
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
}

void Loading::moveToCenter(QWidget *w)
{
    m_panel->moveToCenter(w);
}

void Loading::startAnimation()
{
    m_panel->startAnimation();
}

void Loading::stopAnimation()
{
    m_panel->stopAnimation();
}

void Loading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Alpha 1 of 255 cannot be seen, yet is not fully transparent: some platforms, such as
    // Windows, let clicks fall through pixels of alpha 0 in a translucent window.
    p.fillRect(rect(), QColor(0, 0, 0, 1));
}

void Loading::resizeEvent(QResizeEvent *event)
{
    centrePanel();
    QWidget::resizeEvent(event);
}
