#include "scenes/scenelistframe.h"

SceneListFrame::SceneListFrame(QWidget *parent) : QWidget(parent)
{
}

void SceneListFrame::setFrameSize(int width, int height)
{
    log.add("setFrameSize", width, height);
    setFixedSize(width, height);
}

void SceneListFrame::updateItemSize()
{
    log.add("updateItemSize");
}

void SceneListFrame::setItemStyle(const QString &color, const QString &pressedColor, const QString &bgColor,
                                  const QString &pressedBgColor, const QString &image, const QString &pressedImage)
{
    log.add("setItemStyle", color, pressedColor, bgColor, pressedBgColor, image, pressedImage);
}

void SceneListFrame::setDirection(int direction)
{
    log.add("setDirection", direction);
}

void SceneListFrame::setShowItemNum(int count)
{
    log.add("setShowItemNum", count);
    if (count > 0)
        showItemNum = count;
}

void SceneListFrame::setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor)
{
    log.add("setPrevBtnText", text, color, pressedColor);
}

void SceneListFrame::setNextBtnText(const QString &text, const QString &color, const QString &pressedColor)
{
    log.add("setNextBtnText", text, color, pressedColor);
}

void SceneListFrame::setPrevBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                                       const QString &pressedImage)
{
    log.add("setPrevBtnPicture", bgColor, pressedBgColor, image, pressedImage);
}

void SceneListFrame::setNextBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                                       const QString &pressedImage)
{
    log.add("setNextBtnPicture", bgColor, pressedBgColor, image, pressedImage);
}

void SceneListFrame::onScreenChange(int wallType, int wallID)
{
    log.add("onScreenChange", wallType, wallID);
}

void SceneListFrame::onUpdateScene()
{
    log.add("onUpdateScene");
}

void SceneListFrame::onSearch(QString text)
{
    log.add("onSearch", text);
}
