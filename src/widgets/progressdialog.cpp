#include "widgets/progressdialog.h"

#include "widgets/busyparts.h"
#include "widgets/qprogressindicator.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

ProgressDialog::ProgressDialog(QWidget *parent) : QDialog(parent)
{
    m_cancel = BusyParts::makeCancelButton(this, tr("取消"));
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::slotOnCancelClick);
    m_wheel = BusyParts::makeWheel(this);
    // Opaque: a see-through window shows black wherever no compositing manager runs (a
    // plain X server), so the wheel sits on a light panel of its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const QColor ink(QStringLiteral("#0240E7"));
    m_tip = BusyParts::makeTip(this, ink);
    QPalette palette = m_tip->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, ink);
    m_tip->setPalette(palette);
    m_tip->hide();
}

ProgressDialog::~ProgressDialog()
{
    delete m_wheel;
}

void ProgressDialog::setSize(int w, int h)
{
    resize(w, h);
}

void ProgressDialog::setCancelVisible(bool visible)
{
    m_cancel->setVisible(visible);
    BusyParts::fitToParts(this, m_tip, m_cancel, kCancelWidth);
}

void ProgressDialog::setTipText(const QString &text)
{
    m_tip->setText(text);
    m_tip->show();
    BusyParts::fitToParts(this, m_tip, m_cancel, kCancelWidth);
    BusyParts::layOut(this, m_wheel, m_tip, m_cancel, kTipWidth, kCancelWidth);
}

void ProgressDialog::moveToCenter(QWidget *w)
{
    BusyParts::moveToCenter(this, w);
}

void ProgressDialog::startAnimation()
{
    m_wheel->startAnimation();
}

void ProgressDialog::stopAnimation()
{
    m_wheel->stopAnimation();
}

void ProgressDialog::slotOnCancelClick()
{
    emit signalOnCancel();
}

// The same light panel as the page's busy overlay, opaque to the window's edges.
void ProgressDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
}

void ProgressDialog::resizeEvent(QResizeEvent *event)
{
    BusyParts::layOut(this, m_wheel, m_tip, m_cancel, kTipWidth, kCancelWidth);
    QDialog::resizeEvent(event);
}
