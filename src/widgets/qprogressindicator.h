/*
 * Holds the settings and state of a timer-driven wheel widget. Being animated means having a
 * timer, and a stopped wheel is drawn only when it is set to be displayed then.
 */
#pragma once

#include <QColor>
#include <QWidget>

// The spinning wheel: twelve capsules with fading alpha, turned 30 degrees per tick.
class QProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit QProgressIndicator(QWidget *parent = nullptr);

    int animationDelay() const { return m_delay; }
    bool isAnimated() const { return m_timerId != -1; }
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    const QColor &color() const { return m_color; }
    int angle() const { return m_angle; }

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

    // The capsule sizes for a side of s pixels.
    struct Capsule
    {
        // Distance from the wheel's centre to a capsule's outer end; height runs inward from
        // there.
        int outer;
        int width;
        int height;
        int radius;
    };
    static Capsule capsuleFor(int side);

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
    // -1 while no timer runs.
    int m_timerId = -1;
    // Milliseconds per tick; at 40, twelve ticks make a full turn in about 480 ms.
    int m_delay = 40;
    bool m_displayedWhenStopped = false;
    QColor m_color = Qt::black;
};
