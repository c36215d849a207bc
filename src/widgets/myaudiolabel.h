#pragma once

#include "widgets/labellook.h"

#include <QLabel>
#include <QRect>
#include <QString>

// The audio label of a page: shows the name of the source whose audio is on (or its
// idle text while none is), left-aligned, and asks to switch the audio when a source
// drag ends on it.
class MyAudioLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyAudioLabel(QWidget *parent = nullptr);

    // As MyQLabel::setBkStyle.
    void setBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                    const QString &pressedImagePath);
    // The idle text, font size in design pixels (0 or less: the default), bold flag and
    // text colour; repaints. The pressed colour is not used.
    void setTextStyle(const QString &text, int fontSize, int bold, const QString &color,
                      const QString &pressedColor);

    QString idleText() const { return m_idleText; }
    QString audioText() const { return m_audioText; }
    const LabelLook &look() const { return m_look; }

signals:
    void signalOpenAudio();

public slots:
    // Non-zero status: audio is on for the named source; 0: none is.
    void slotOnGetAudioStatusData(int status, QString name);
    // A source drag ended somewhere on the page; only the cursor position counts.
    void slotOnDragSignalEnd(QRect rect, char *fillStream, int size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LabelLook m_look;
    QString m_idleText;
    QString m_audioText;
};
