#include "wall/screenbuttonlistframe.h"

ScreenButtonListFrame::ScreenButtonListFrame(QWidget *parent) : QWidget(parent)
{
}

void ScreenButtonListFrame::refreshList()
{
    log.add("refreshList");
}

void ScreenButtonListFrame::setSize(int width, int height)
{
    log.add("setSize", width, height);
    setFixedSize(width, height);
}

void ScreenButtonListFrame::resizeItems()
{
    log.add("resizeItems");
}

void ScreenButtonListFrame::setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor)
{
    log.add("setPrevBtnText", text, color, pressedColor);
}

void ScreenButtonListFrame::setPrevBtnStyle(const QString &bgColor, const QString &pressedBgColor,
                                            const QString &image, const QString &pressedImage)
{
    log.add("setPrevBtnStyle", bgColor, pressedBgColor, image, pressedImage);
}

void ScreenButtonListFrame::setNextBtnText(const QString &text, const QString &color, const QString &pressedColor)
{
    log.add("setNextBtnText", text, color, pressedColor);
}

void ScreenButtonListFrame::setNextBtnStyle(const QString &bgColor, const QString &pressedBgColor,
                                            const QString &image, const QString &pressedImage)
{
    log.add("setNextBtnStyle", bgColor, pressedBgColor, image, pressedImage);
}

void ScreenButtonListFrame::setButtonStyle(int fontSize, int bold, const QString &color, const QString &pressedColor,
                                           const QString &bgColor, const QString &pressedBgColor,
                                           const QString &image, const QString &pressedImage)
{
    log.add("setButtonStyle", fontSize, bold, color, pressedColor, bgColor, pressedBgColor, image, pressedImage);
}

void ScreenButtonListFrame::setPanelColor(const QString &color)
{
    log.add("setPanelColor", color);
}

void ScreenButtonListFrame::setDirection(int direction)
{
    log.add("setDirection", direction);
}

void ScreenButtonListFrame::setPlaceId(int place, int items)
{
    log.add("setPlaceId", place, items);
    placeId = place;
    itemsPerPage = items > 0 ? items : 5;
}
