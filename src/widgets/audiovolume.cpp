/*
 * Shows the tip on valueChanged and hides it on release, while slotSetVal passes false to setValue
 * for reported volumes.
 */
#include "widgets/audiovolume.h"

#include <QLabel>

AudioVolume::AudioVolume(QWidget *parent) : PixmapSlider(parent), m_tip(new QLabel(parent))
{
    m_tip->setFixedSize(tipWidth, tipHeight);
    QPalette palette = m_tip->palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    m_tip->setPalette(palette);
    m_tip->setAutoFillBackground(true);
    m_tip->setAlignment(Qt::AlignCenter);
    m_tip->hide();
    connect(this, SIGNAL(valueChanged(int)), this, SLOT(slotValChanged(int)));
}

// The tip is the parent's child, not ours: it goes with the slider, not later.
AudioVolume::~AudioVolume()
{
    // If the parent deleted the label first, the QPointer is null and this delete does nothing.
    delete m_tip.data();
}

void AudioVolume::slotSetVal(int voal)
{
    setValue(voal, false);
}

void AudioVolume::slotValChanged(int val)
{
    m_lastValue = val;
    if (!m_tip)
        return;
    m_tip->setText(QString::number(val));
    updateParts();
    const bool vertical = orientation == 1 || orientation == 3;
    const QPoint anchor = mapToGlobal(vertical ? thumbRect().topRight() : thumbRect().bottomLeft());
    QWidget *host = m_tip->parentWidget();
    // The tip moves in its parent's coordinates, hence the way through global ones; without a
    // parent it is a window and takes them directly. A horizontal thumb whose bottom maps to y 19
    // puts the tip at y 21.
    const QPoint at = host ? host->mapFromGlobal(anchor) : anchor;
    m_tip->move(vertical ? at + QPoint(2, 0) : at + QPoint(0, 2));
    m_tip->show();
}

void AudioVolume::onReleased()
{
    if (m_tip && m_tip->isVisible())
        m_tip->hide();
}
