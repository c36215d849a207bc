#pragma once

#include "base/calllog.h"

#include <QString>
#include <QWidget>

// The corner-logo pop-up. For now a stand-in that records what the page asks of it.
class WallTableLogoFrame : public QWidget
{
    Q_OBJECT
public:
    explicit WallTableLogoFrame(QWidget *parent = nullptr);

    void setWallInfo(int wallType, int wallID, QString text);

    CallLog log;

signals:
    void signalExit();
};
