#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

#include <QString>

// The background picture pop-up of a wall or matrix. For now a titled stand-in that records
// what the page asks of it; it sets no pictures yet.
class WallLayoutFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit WallLayoutFrame(QWidget *parent = nullptr);

    // Points the pop-up at a wall; text is the node address the page reports.
    void setWallInfo(int wallType, int wallID, QString text);

    CallLog log;

signals:
    void signalSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void signalClearBackground(int wall_type, int wall_id, QString ip);
    void signalExit();
};
