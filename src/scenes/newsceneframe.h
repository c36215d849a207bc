#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

// The scene editor pop-up of one wall or matrix. For now a titled stand-in that
// records what the page asks of it; it stores no scenes yet.
class NewSceneFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit NewSceneFrame(QWidget *parent = nullptr);

    // The wall or matrix whose scenes the editor manages; reloads its scene table.
    void setWall(int wallType, int wallID);

    CallLog log;

signals:
    void updateWallScene();
    void signalSaveWallScene(int wallType, int wallID, int sceneID);
    void signalDeleteWallScene(int wallType, int wallID, int sceneID);
    void signalApplyWallScene(int wallType, int wallID, int sceneID);
    void signalCallWallScene(int wallType, int wallID, int sceneID);
    void signalExit();
};
