#include "scenes/scenepreviewframe.h"

ScenePreviewFrame::ScenePreviewFrame(QWidget *parent) : StandInFrame(tr("场景预览"), parent)
{
    // It hides itself, then tells the page.
    connect(this, &StandInFrame::closeRequested, this, [this] {
        hide();
        emit signalHide();
    });
}

void ScenePreviewFrame::showScene(int wallType, int wallID, int sceneID)
{
    log.add("showScene", wallType, wallID, sceneID);
}
