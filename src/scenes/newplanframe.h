#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

// The plan editor pop-up of one wall or matrix. For now a titled stand-in that records what the
// page asks of it; it builds no plans yet.
class NewPlanFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit NewPlanFrame(QWidget *parent = nullptr);

    // The wall or matrix whose plans the editor manages; reloads its tables.
    void setWall(int wallType, int wallID);

    CallLog log;

signals:
    void updateWallPlan();
    void signalApplyWallPlan(int wallType, int wallID, int planID);
    void signalExit();
};
