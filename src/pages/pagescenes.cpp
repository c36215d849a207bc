#include "pages/pagewidget.h"

// Scene and plan editors, the scene preview and scene synchronisation reports.

void PageWidget::slotOnSceneSaveButtonClick()
{
}

void PageWidget::slotOnPlanSaveButtonClick()
{
}

void PageWidget::slotOnPlanStopButtonClick()
{
}

void PageWidget::slotOnNewSceneDlgClose()
{
}

void PageWidget::slotOnNewPlanDlgClose()
{
}

void PageWidget::slotOnUpdateScene()
{
}

void PageWidget::slotOnApplyScene(int, int, int)
{
}

void PageWidget::slotOnSaveScene(int, int, int)
{
}

void PageWidget::slotOnDeleteScene(int, int, int)
{
}

void PageWidget::slotOnCallScene(int, int, int)
{
}

void PageWidget::slotOnUpdatePlan()
{
}

void PageWidget::slotOnApplyPlan(int, int, int)
{
}

void PageWidget::slotOnShowScenePreview(int, int)
{
}

void PageWidget::slotOnScenePreviewClose()
{
}

void PageWidget::slotSaveSceneProcess(QJsonObject &, int, int, QString)
{
}

void PageWidget::slotDeleteSceneProcess(QJsonObject &, int, int, QString)
{
}

void PageWidget::slotSyncSceneFinishProcess(QJsonObject &, int, int, QString)
{
}

void PageWidget::slotClearScenesProcess(QJsonObject &, int, int, QString)
{
}

void PageWidget::slotOnCallPlan(int)
{
}

void PageWidget::slotOnStopPollScenes(int, int)
{
}
