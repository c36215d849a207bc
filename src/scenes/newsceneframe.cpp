#include "scenes/newsceneframe.h"

#include <QPalette>

NewSceneFrame::NewSceneFrame(QWidget *parent) : QWidget(parent)
{
    // A solid face, so a page that shows the editor is visibly covered by it.
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    setPalette(face);
    setAutoFillBackground(true);
}

void NewSceneFrame::setWall(int wallType, int wallID)
{
    log.add("setWall", wallType, wallID);
}
