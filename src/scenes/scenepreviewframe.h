#pragma once

#include "base/calllog.h"

#include <QWidget>

// The live preview pop-up of one scene. For now a stand-in that records what the page
// asks of it; it shows no scene yet.
class ScenePreviewFrame : public QWidget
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
