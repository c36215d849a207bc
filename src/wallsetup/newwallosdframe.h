#pragma once

#include "base/calllog.h"

#include <QString>
#include <QWidget>

// The wall subtitle pop-up. For now a stand-in that records what the page asks of it.
class NewWallOsdFrame : public QWidget
{
    Q_OBJECT
public:
    explicit NewWallOsdFrame(QWidget *parent = nullptr);

    void setWallInfo(int wallType, int wallID, QString text);

    CallLog log;

signals:
    void signalExit();
};
