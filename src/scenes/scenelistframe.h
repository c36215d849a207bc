#pragma once

#include "base/calllog.h"

#include <QString>
#include <QWidget>

// The paged strip of scene thumbnails of the current wall or matrix. For now a stand-in
// that records how the page sets it up and drives it; it shows no scenes yet.
class SceneListFrame : public QWidget
{
    Q_OBJECT
public:
    explicit SceneListFrame(QWidget *parent = nullptr);

    void setFrameSize(int width, int height);
    void updateItemSize();
    void setItemStyle(const QString &color, const QString &pressedColor, const QString &bgColor,
                      const QString &pressedBgColor, const QString &image, const QString &pressedImage);
    // Non-zero: previous button, list and next button in a column; 0: in a row.
    void setDirection(int direction);
    // Scenes per page; a value that is not positive is ignored.
    void setShowItemNum(int count);
    void setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setNextBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setPrevBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                           const QString &pressedImage);
    void setNextBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                           const QString &pressedImage);

    int showItemNum = 5;

    CallLog log;

signals:
    void signalScenePrevewShow(int wall_id, int scene_id);

public slots:
    void onScreenChange(int wallType, int wallID);
    void onUpdateScene();
    void onSearch(QString text);
};
