#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QTimer;

// A sliding on/off switch: a rounded track, a round knob that slides to the other end
// on every press (30 ms steps of a tenth of the width), and the on or off text on the
// free side of the track.
class MySwitchButton : public QWidget
{
    Q_OBJECT
public:
    explicit MySwitchButton(QWidget *parent = nullptr);

    // Track, knob and text colours of both states (an empty colour string keeps the
    // stored colour) and the two texts (always taken, empty ones too). One repaint.
    void setSwitchStyle(const QString &trackOn, const QString &trackOff, const QString &knobOn,
                        const QString &knobOff, const QString &textColorOn, const QString &textColorOff,
                        const QString &textOn, const QString &textOff);

    bool isChecked() const { return m_checked; }
    int space() const { return m_space; }
    int knobX() const { return m_knobX; }
    int knobTargetX() const { return m_knobTargetX; }
    int step() const { return m_step; }
    bool isSliding() const;
    QString textOn() const { return m_textOn; }
    QString textOff() const { return m_textOff; }
    QColor bgColorOn() const { return m_bgColorOn; }
    QColor bgColorOff() const { return m_bgColorOff; }
    QColor sliderColorOn() const { return m_sliderColorOn; }
    QColor sliderColorOff() const { return m_sliderColorOff; }
    QColor textOnColor() const { return m_textOnColor; }
    QColor textOffColor() const { return m_textOffColor; }

    // The colour of the surface the switch lies on, where its owner knows it (the track
    // is translucent there). The text keeps its colour where that reads on the track as it
    // shows on this surface, else black or white, whichever reads; with no surface given
    // (invalid, as at first) the text keeps its colour.
    void setSurfaceColor(const QColor &color);
    // The colour the on or off text is drawn in now.
    QColor shownTextColor(bool checked) const;

signals:
    // Emitted by a mouse press only, never by setChecked.
    void statusChanged(bool checked);

public slots:
    void setSpace(int space);
    void setRadius(int radius);
    void setShowText(bool show);
    void setShowCircle(bool show);
    void setAnimation(bool ok);
    void setBgColorOn(const QColor &color);
    void setBgColorOff(const QColor &color);
    void setSliderColorOn(const QColor &color);
    void setSliderColorOff(const QColor &color);
    void setTextOnColor(const QColor &color);
    void setTextOffColor(const QColor &color);
    void setTextOn(const QString &text);
    void setTextOff(const QString &text);
    void setChecked(bool checked);
    // One step of the slide; stops the timer once the knob is at its target.
    void UpdateValue();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startSlide();

    int m_space = 2;
    int m_radius = 5;
    bool m_checked = false;
    bool m_showText = true;
    bool m_showCircle = false;
    bool m_animation = true;
    QColor m_bgColorOn = QColor(21, 156, 119);
    QColor m_bgColorOff = QColor(111, 122, 126);
    QColor m_sliderColorOn = QColor(255, 255, 255);
    QColor m_sliderColorOff = QColor(255, 255, 255);
    QColor m_textOnColor = QColor(255, 255, 255);
    QColor m_textOffColor = QColor(255, 255, 255);
    QColor m_surface;
    QString m_textOn;
    QString m_textOff;
    QTimer *m_timer;
    int m_step = 0;
    int m_knobX = 0;
    int m_knobTargetX = 0;
};
