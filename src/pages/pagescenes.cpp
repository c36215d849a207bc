/*
 * Opens the scene and plan editors over the page and passes what they ask for on as signals of the
 * page, which carry the wall type, wall id and scene or plan id unchanged. Scene calls from the
 * editor and from the preview meet in slotOnCallScene, which turns them down during a pre-layout.
 * The editors are kept and hidden like the other pop-ups, while the scene preview is built for
 * each showing and destroyed on closing. Reports of scenes changed elsewhere are passed on only
 * for the wall shown.
 */
#include "pages/pagewidget.h"

#include "core/uidata.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "scenes/scenepreviewframe.h"
#include "wallsetup/allgridsettingframe.h"

#include <QDebug>

// Scene and plan editors, the scene preview and scene synchronisation reports.

namespace {

// The editors work on the wall shown, and not while a pre-layout is arranged.
bool editorMayOpen(const PageWidget &page)
{
    // Both values are -1 while the page shows no wall.
    if (page.currentWallId() < 0 || page.currentWallType() < 0)
        return false;
    return !page.refusedInPreLayout();
}

} // namespace

void PageWidget::slotOnSceneSaveButtonClick()
{
    // The order matters: beginOpening runs only once the editor may open. The other way round, a
    // refusal would return with the guard set and the lock held.
    if (!editorMayOpen(*this) || !beginOpening())
        return;
    // An editor kept from an earlier opening is only brought to the present page size; its
    // connections were made at creation and must not be made twice.
    if (m_sceneEditor) {
        m_sceneEditor->setFixedSize(m_pageWidth, m_pageHeight);
    } else {
        m_sceneEditor = new NewSceneFrame(this);
        connect(m_sceneEditor, &NewSceneFrame::updateWallScene, this, &PageWidget::slotOnUpdateScene);
        connect(m_sceneEditor, &NewSceneFrame::signalApplyWallScene, this, &PageWidget::slotOnApplyScene);
        connect(m_sceneEditor, &NewSceneFrame::signalSaveWallScene, this, &PageWidget::slotOnSaveScene);
        connect(m_sceneEditor, &NewSceneFrame::signalCallWallScene, this, &PageWidget::slotOnCallScene);
        connect(m_sceneEditor, &NewSceneFrame::signalDeleteWallScene, this, &PageWidget::slotOnDeleteScene);
        connect(m_sceneEditor, &NewSceneFrame::signalExit, this, &PageWidget::slotOnNewSceneDlgClose);
        fitToPage(m_sceneEditor);
    }
    // Set at each opening, since the kept editor may still hold the wall shown last time.
    m_sceneEditor->setWall(m_currentWallType, m_currentWallId);
    m_sceneEditor->show();
    endOpening();
}

void PageWidget::slotOnPlanSaveButtonClick()
{
    if (!editorMayOpen(*this) || !beginOpening())
        return;
    // Unlike the scene editor, an existing plan editor keeps the size it has.
    if (!m_planEditor) {
        m_planEditor = new NewPlanFrame(this);
        connect(m_planEditor, &NewPlanFrame::updateWallPlan, this, &PageWidget::slotOnUpdatePlan);
        connect(m_planEditor, &NewPlanFrame::signalApplyWallPlan, this, &PageWidget::slotOnApplyPlan);
        connect(m_planEditor, &NewPlanFrame::signalExit, this, &PageWidget::slotOnNewPlanDlgClose);
        fitToPage(m_planEditor);
    }
    m_planEditor->setWall(m_currentWallType, m_currentWallId);
    m_planEditor->show();
    endOpening();
}

void PageWidget::slotOnPlanStopButtonClick()
{
    if (m_currentWallId >= 0 && m_currentWallType >= 0)
        emit signalStopPollScenes(m_currentWallType, m_currentWallId);
}

void PageWidget::slotOnNewSceneDlgClose()
{
    closeKept(m_sceneEditor, true);
}

// The plan editor is hidden without taking m_popupLock; m_closeGuard still stops a nested close.
void PageWidget::slotOnNewPlanDlgClose()
{
    closeKept(m_planEditor, false);
}

void PageWidget::slotOnUpdateScene()
{
    emit signalUpdateScene();
}

void PageWidget::slotOnApplyScene(int wall_type, int wall_id, int sceneID)
{
    emit signalApplyScene(wall_type, wall_id, sceneID);
}

void PageWidget::slotOnSaveScene(int wall_type, int wall_id, int sceneID)
{
    emit signalSaveScene(wall_type, wall_id, sceneID);
}

void PageWidget::slotOnDeleteScene(int wall_type, int wall_id, int sceneID)
{
    emit signalDeleteScene(wall_type, wall_id, sceneID);
}

// The check is repeated at the call itself, because a pre-layout may have begun after the editor
// or the preview was opened.
void PageWidget::slotOnCallScene(int wall_type, int wall_id, int sceneId)
{
    if (refusedInPreLayout())
        return;
    emit signalCallScene(wall_type, wall_id, sceneId);
}

void PageWidget::slotOnUpdatePlan()
{
    emit signalUpdatePlan();
}

void PageWidget::slotOnApplyPlan(int wall_type, int wall_id, int planID)
{
    emit signalApplyPlan(wall_type, wall_id, planID);
}

// Call mode 1 shows the scene first, and any other mode calls it directly. With mode 0, current
// wall type 1, wall 2 and scene 5, signalCallScene(1, 2, 5) goes out unless a pre-layout refuses
// it. The type comes from the page, the wall id from the caller.
void PageWidget::slotOnShowScenePreview(int wallId, int sceneId)
{
    if (m_openGuard)
        return;
    m_openGuard = true;
    if (UIData::instance()->getSceneCallMode() != 1) {
        // A preview already open is left as it is: a further request in mode 1 neither changes its
        // scene nor creates a second one.
        if (!refusedInPreLayout())
            emit signalCallScene(m_currentWallType, wallId, sceneId);
    } else if (!m_scenePreview) {
        m_scenePreview = new ScenePreviewFrame(this);
        fitToPage(m_scenePreview);
        m_scenePreview->showScene(m_currentWallType, wallId, sceneId);
        m_scenePreview->show();
        // A call from the preview goes through slotOnCallScene and its pre-layout check.
        connect(m_scenePreview, &ScenePreviewFrame::callScene, this, &PageWidget::slotOnCallScene);
        connect(m_scenePreview, &ScenePreviewFrame::signalHide, this, &PageWidget::slotOnScenePreviewClose);
    }
    m_openGuard = false;
}

// Uses m_openGuard, not m_closeGuard, so opening and closing the scene preview exclude each other
// and a nested signalHide returns at once.
void PageWidget::slotOnScenePreviewClose()
{
    if (m_openGuard)
        return;
    m_openGuard = true;
    if (m_scenePreview) {
        qWarning() << "slotOnScenePreviewClose" << m_closeGuard;
        m_scenePreview->hide();
        disconnect(m_scenePreview, &ScenePreviewFrame::callScene, this, &PageWidget::slotOnCallScene);
        disconnect(m_scenePreview, &ScenePreviewFrame::signalHide, this, &PageWidget::slotOnScenePreviewClose);
        // It may still be inside the emission that brought us here.
        m_scenePreview->deleteLater();
        // Cleared before the real deletion, so the next request builds a new preview.
        m_scenePreview = nullptr;
    }
    m_openGuard = false;
    qWarning() << "slotOnScenePreviewClose end" << m_closeGuard;
}

// Keeps reports about other walls from refreshing the strip. With wall type 1 and id 3 shown, a
// report for (1, 3) is passed on, but not one for (1, 4) or (2, 3).
void PageWidget::slotSaveSceneProcess(QJsonObject &, int wall_type, int wall_id, QString)
{
    if (wall_type == m_currentWallType && wall_id == m_currentWallId)
        emit signalPeerScenesChanged();
}

// A deleted scene needs the same wall check and the same refresh as a saved one.
void PageWidget::slotDeleteSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString text)
{
    slotSaveSceneProcess(obj, wall_type, wall_id, text);
}

void PageWidget::slotSyncSceneFinishProcess(QJsonObject &obj, int wall_type, int wall_id, QString text)
{
    slotSaveSceneProcess(obj, wall_type, wall_id, text);
}

void PageWidget::slotClearScenesProcess(QJsonObject &, int, int, QString)
{
}

void PageWidget::slotOnCallPlan(int)
{
    emit signalCallPlan();
}

// Passes on the wall given by the sender, whereas slotOnPlanStopButtonClick stops the wall shown
// and checks that there is one.
void PageWidget::slotOnStopPollScenes(int wall_type, int wall_id)
{
    emit signalStopPollScenes(wall_type, wall_id);
}

// Called at the end of relayout with the new page size. Each frame may still be null, as it is
// created at its first opening.
void PageWidget::resizeEditors(int width, int height)
{
    if (m_sceneEditor)
        m_sceneEditor->setFixedSize(width, height);
    if (m_gridFrame)
        m_gridFrame->setFixedSize(width, height);
    if (m_planEditor)
        m_planEditor->setFixedSize(width, height);
}
