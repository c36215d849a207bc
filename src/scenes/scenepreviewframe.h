#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

// The live preview pop-up of one scene. For now a titled stand-in that records what the page
// asks of it; it shows no scene yet.
class ScenePreviewFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit ScenePreviewFrame(QWidget *parent = nullptr);

    void showScene(int wallType, int wallID, int sceneID);

    CallLog log;

signals:
    // The operator calls the previewed scene.
    void callScene(int wall_type, int wall_id, int scene_id);
    // The preview hid itself.
    void signalHide();
};
