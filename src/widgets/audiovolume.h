#pragma once

#include "widgets/pixmapslider.h"

#include <QPointer>

class QLabel;

// The volume slider of a page: a picture slider with a small number tip beside the
// thumb while the operator changes the value. The tip lives on the slider's parent so
// it can stand outside the slider.
class AudioVolume : public PixmapSlider
{
    Q_OBJECT
public:
    explicit AudioVolume(QWidget *parent = nullptr);
    ~AudioVolume() override;

    // The tip's size from the page; the builder also gives the tip that fixed size.
    int tipWidth = 24;
    int tipHeight = 20;

    QLabel *tip() const { return m_tip; }
    int lastValue() const { return m_lastValue; }

public slots:
    // A volume reported by the system: moves the thumb without announcing it.
    void slotSetVal(int voal);
    // A value changed by the operator: the tip shows it beside the thumb.
    void slotValChanged(int val);

protected:
    void onReleased() override;

private:
    int m_lastValue = 0;
    QPointer<QLabel> m_tip;
};
