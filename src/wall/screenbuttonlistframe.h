#pragma once

#include "base/calllog.h"

#include <QString>
#include <QWidget>

// The wall selector strip: one button per wall and matrix of a place, between previous
// and next paging buttons. For now a stand-in that records how the page sets it up; it
// shows no buttons yet.
class ScreenButtonListFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenButtonListFrame(QWidget *parent = nullptr);

    void refreshList();
    void setSize(int width, int height);
    void resizeItems();
    void setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setPrevBtnStyle(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                         const QString &pressedImage);
    void setNextBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setNextBtnStyle(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                         const QString &pressedImage);
    void setButtonStyle(int fontSize, int bold, const QString &color, const QString &pressedColor,
                        const QString &bgColor, const QString &pressedBgColor, const QString &image,
                        const QString &pressedImage);
    void setPanelColor(const QString &color);
    void setDirection(int direction);
    // The place whose walls and matrices are listed, and the items per page (0 or less: 5).
    void setPlaceId(int placeId, int itemsPerPage);

    // The page element's "classify_index".
    int classifyIndex = 0;
    int placeId = 0;
    int itemsPerPage = 5;

    CallLog log;

signals:
    void signalsSelWall(int wallType, int wallId);
};
