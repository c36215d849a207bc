#pragma once

#include "db/gridsettingdata.h"
#include "db/sourceinfo.h"
#include "db/windowinfo.h"

#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QResizeEvent;
class QTimer;

// Base of every page the wall stack shows and of the output canvases of a matrix page:
// the identity every command signal is addressed by, and the command signals through
// which the page controls reach the views ("down") and the views report back ("up").
// Receivers check the wall type and id, or the QWidget* naming the view, and ignore
// calls meant for another view.
// While a plan cycles the scenes of this view, a grey overlay covers it and stops every
// mouse event before it reaches the view or its windows; in the first second after the
// view is made a transparent guard does the same.
class WallWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WallWidget(QWidget *parent = nullptr);
    ~WallWidget() override;

    // 1 wall (Screen), 0 matrix (Matrix, MatrixScreen); set by the subclass.
    int wallType = 0;
    // Id of the wall's or matrix's row; set when the subclass receives its record.
    int wallId = 0;
    // 1 while a plan cycles the scenes of this view; drops and hide/show are ignored then.
    int polling = 0;

    // What the page stack reads of a matrix page (wall type other than 1); the matrix
    // view answers them, the defaults answer "nothing current".
    // The audio row of the current output; out stays as it is by default.
    virtual void getAudioData(AudioStateInfo *out);
    // The audio mode of the current output.
    virtual int getAudioMode() const;
    // Address and device-model code of the current output's decoder: empty and 0.
    virtual QString getCurrentNodeIp() const;
    virtual int getCurrentNodeModel() const;
    // The source of the first selected window of the current output; out stays as it is.
    virtual void getSelectedSourceInfo(SourceInfo *out);
    // Whether the page has outputs to show: false only for a matrix without a bound
    // output, whose page merely asks for one, so the stack does not land on it.
    virtual bool hasOutputs() const;

    // Puts the plan overlay back on top while it shows, so that a window made during a
    // plan does not lie above it. Nothing while it is hidden.
    void raisePlanOverlay();

    // Grey (80, 80, 80, alpha 127) cover shown while a plan runs on this view.
    QLabel *planOverlay;
    // Invisible cover of the first second after construction.
    QLabel *inputGuard;
    // Repeating 1000 ms timer whose tick hides the input guard.
    QTimer *guardTimer;

public slots:
    // A plan began or ended on (wallType, wallID): only this view's own changes anything.
    void onStartPollScenes(int wallType, int wallID);
    void onEndPollScenes(int wallType, int wallID);
    void onEnterTimeout();

protected:
    // Both covers follow the view's size; the guard stays on top. Subclasses that
    // override it call this one last.
    void resizeEvent(QResizeEvent *event) override;

signals:
    void signalSetMatrixDiv(int wallType, int wallID, int row, int col);
    void signalSetMatrixNext(int wallType, int wallID, int next);
    void signalSetWallGrid(int wallType, int wallID, GridSettingData gridSettingData, QVector<QRect> &vecRect,
                           QVector<MarkInfo> &vecMark);
    void signalGetCurrentNode(QString ip, int model);
    void signalSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void signalClearBackground(int wall_type, int wall_id, QString ip);
    void signalCallScene(int wallType, int wallID, int sceneID);
    void signalApplyScene(int wallType, int wallID, int sceneID);
    void signalSaveScene(int wallType, int wallID, int sceneID);
    void signalDeleteScene(int wallType, int wallID, int sceneID);
    void signalApplyPlan(int wallType, int wallID, int planID);
    void signalDragSignalEnd(int wallType, int wallID, QRect rect, char *fillStream, int size);
    void signalCleanScreen(QWidget *page);
    void signalCleanAllScreen(QWidget *page);
    void signalHideAllScreen(QWidget *page);
    void signalOpenAllScreen(QWidget *page);
    void signalToTop(QWidget *page, int raise);
    void signalOpenAudio(int wallType, int wallID);
    void signalAudioChange(int wallType, int wallID, int audioEvent, int val);
    void signalGetAudioData(int wallType, int wallID, int status, int mute, int volume, QString sourceUrl);
    void signalAudioModeChange(int wallType, int wallID, int val);
    void signalGetAudioModeData(int wallType, int wallID, int val);
    void signalStopPollScenes(int wallType, int wallID);
    void signalCallPreLayout(int wallType, int wallID);
    void signalPreLayoutSelect(int wallType, int wallID, int layoutID);
};
