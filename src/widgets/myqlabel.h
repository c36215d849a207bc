#pragma once

#include "widgets/labellook.h"

#include <QLabel>
#include <QString>

// The text label of a page and of the preview and scene strips: a background colour or
// a stretched picture, with the text centred on one line on top, or wrapped at word
// boundaries where its owner asks for that (setWrapText; QLabel's own word wrap is not
// used).
class MyQLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyQLabel(QWidget *parent = nullptr);

    // Text, font size in design pixels (0 or less: the default size), bold flag and text
    // colour (empty: the page's readable default, StyledPaint::textColor); repaints. The
    // pressed colour is not used.
    void setTextStyle(const QString &text, int fontSize, int bold, const QString &color,
                      const QString &pressedColor);
    // Background colour (empty: transparent) and picture; the pressed arguments are not
    // used. Shows at the next repaint.
    void setBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                    const QString &pressedImagePath);

    const LabelLook &look() const { return m_look; }
    // Draws a text too wide for one line on as many whole lines as the label holds, the
    // last ending in "..." (the whole text in the tool tip) when it needs more; off by
    // default.
    void setWrapText(bool wrap) { m_wrapText = wrap; }
    bool wrapText() const { return m_wrapText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LabelLook m_look;
    bool m_wrapText = false;
};
