/*
 * Draws one line of text over a background: the name last delivered by slotOnGetAudioStatusData,
 * or the idle text while that name is empty. A finished drag is only answered with a signal and
 * changes neither text.
 */
#include "widgets/myaudiolabel.h"

#include <QCursor>
#include <QDebug>
#include <QPainter>

MyAudioLabel::MyAudioLabel(QWidget *parent) : QLabel(parent) {}

void MyAudioLabel::setBkStyle(const QString &bgColor, const QString &, const QString &imagePath, const QString &)
{
    m_look.setBackground(bgColor, imagePath);
}

void MyAudioLabel::setTextStyle(const QString &text, int fontSize, int bold, const QString &color, const QString &)
{
    m_idleText = text;
    m_look.setText(fontSize, bold, color);
    update();
}

void MyAudioLabel::slotOnGetAudioStatusData(int status, QString name)
{
    // A non-zero status with an empty name also ends up showing the idle text, since paintEvent
    // tests only the name.
    m_audioText = status ? name : QString();
    update();
}

void MyAudioLabel::slotOnDragSignalEnd(QRect, char *, int)
{
    // Cursor and label are compared in global coordinates: a label 100 wide at x 200 accepts 201
    // to 299.
    const QPoint cursor = QCursor::pos();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // Strictly inside: a drop on the edge line does not count.
    if (cursor.x() > topLeft.x() && cursor.x() < topLeft.x() + width() && cursor.y() > topLeft.y()
        && cursor.y() < topLeft.y() + height()) {
        qDebug("audio slotOnDragSignalEnd");
        emit signalOpenAudio();
    }
}

void MyAudioLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_look.drawBackground(painter, rect(), QStringLiteral("#00ffffff"));
    const QString &shown = m_audioText.isEmpty() ? m_idleText : m_audioText;
    if (shown.isEmpty())
        return;
    m_look.drawText(painter, *this, rect(), shown, Qt::AlignLeft | Qt::AlignVCenter);
}
