#include "scenes/scenepreviewframe.h"

ScenePreviewFrame::ScenePreviewFrame(QWidget *parent) : QWidget(parent)
{
}

void ScenePreviewFrame::showScene(int wallType, int wallID, int sceneID)
{
    log.add("showScene", wallType, wallID, sceneID);
}
