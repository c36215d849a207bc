#pragma once

#include "db/gridsettingdata.h"
#include "db/sourceinfo.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaObject>
#include <QPixmap>
#include <QRect>
#include <QStackedWidget>
#include <QString>
#include <QVector>

#include <utility>
#include <vector>

// The page control that holds one page per wall and matrix and shows the current one.
// It is the only path between the panel page and its walls: the panel's commands carry
// no wall identity, and the stack completes each with the current page's wall type and
// id (or the page itself) before passing it to every page, whose handlers act only on
// their own. The other way it passes the current page's audio state and node up, and
// answers with the source of the selected window. GUI thread only: every connection
// runs directly, so a re-emitted command has been handled when the slot returns.
class WallWidget;

class MyWallStackedWidget : public QStackedWidget, public PictureHolder
{
    Q_OBJECT
public:
    explicit MyWallStackedWidget(QWidget *parent = nullptr);
    ~MyWallStackedWidget() override;

    // Appends a wall or matrix page; the stack becomes its parent and wires the page's
    // command signals to its own. The name is not kept.
    void addPage(QWidget *page, const QString &name);
    // Unwires and removes every page; the pages stay children of the stack.
    void clearPages();
    // Colour used when there is no picture; the picture is a shared decode of the file at
    // the stack's size.
    void setBackground(const QString &color, const QString &imagePath);
    // The background picture at the size last prepared or drawn (null when there is none).
    const QPixmap &backgroundPicture() const { return background.held(); }
    void preparePictures() override;
    // The source of the selected window of the current page; all zero without one.
    SourceInfo currentWindowSource() const;
    // The page to show once the pages are added: the first wall, else the first matrix
    // with outputs, else the first page; null when there is none. A matrix without outputs
    // only asks for one to be bound, so it is shown when chosen, not landed on.
    WallWidget *landingPage() const;

    // The pages in the order added, with the stack's page count before each was added.
    std::vector<std::pair<QWidget *, int>> pageList;
    // The control's element of the page file.
    QJsonObject element;
    int classifyIndex = 0;
    PictureLook background;
    ScaledPicture backgroundCopy;
    QString backgroundColor;

signals:
    void signalSetMatixDiv(int wallType, int wallID, int row, int col);
    void signalSetMatrixNext(int wallType, int wallID, int next);
    void signalCleanScreen(QWidget *page);
    void signalCleanAllScreen(QWidget *page);
    void signalHideAllScreen(QWidget *page);
    void signalOpenAllScreen(QWidget *page);
    void signalToTop(QWidget *page, int raise);
    void signalSetWallGrid(int wallType, int wallID, GridSettingData gridSettingData, QVector<QRect> &vecRect,
                           QVector<MarkInfo> &vecMark);
    void signalSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void signalClearBackground(int wall_type, int wall_id, QString ip);
    void signalCallScene(int wallType, int wallID, int sceneID);
    void signalApplyScene(int wallType, int wallID, int sceneID);
    void signalSaveScene(int wallType, int wallID, int sceneID);
    void signalDeleteScene(int wallType, int wallID, int sceneID);
    void signalApplyPlan(int wallType, int wallID, int planID);
    void signalDragSignalEnd(int wallType, int wallID, QRect rect, char *fillStream, int size);
    void signalOpenAudio(int wallType, int wallID);
    void signalAudioChange(int wallType, int wallID, int audioEvent, int value);
    void signalAudioModeChange(int wallType, int wallID, int mode);
    void signalCallPreLayout(int wallType, int wallID);
    void signalPreLayoutSelect(int wallType, int wallID, int index);
    void signalGetCurrentNode(QString ip, int model);
    void signalGetAudioData(int wallType, int wallID, int status, int mute, int volume, QString sourceUrl);
    void signalGetAudioModeData(int wallType, int wallID, int audioMode);
    void signalGetPreLayoutData(int wallType, int wallID, int mode);

public slots:
    // Shows the page of that wall type and id; nothing when there is none.
    void slotOnCurrentChanged(int wallType, int wallID);
    void slotOnSetMatixDiv(int row, int col);
    void slotOnSetMatrixNext(int next);
    void slotOnCleanScreen();
    void slotOnToTop(int raise);
    void slotOnCleanAllScreen();
    void slotOnOpenAllFullScreen();
    void slotOnHideAllScreen();
    void slotOnSetWallGrid(GridSettingData gridSettingData, QVector<QRect> &vecRect, QVector<MarkInfo> &vecMark);
    void slotOnOpenAudio();
    void slotOnAudioChange(int audioEvent, int value);
    void slotOnAudioModeChange(int mode);
    void slotOnSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void slotOnClearBackground(int wall_type, int wall_id, QString ip);
    void slotOnCallScene(int wall_type, int wall_id, int sceneID);
    void slotOnStopPollScene(int wall_type, int wall_id);
    void slotOnApplyScene(int wall_type, int wall_id, int sceneID);
    void slotOnSaveScene(int wall_type, int wall_id, int sceneID);
    void slotOnDeleteScene(int wall_type, int wall_id, int sceneID);
    void slotOnApplyPlan(int wall_type, int wall_id, int planID);
    void slotOnDragSignalEnd(QRect rect, char *fillStream, int size);
    void slotOnCallPreLayout();
    void slotOnPreLayoutSelect(int index);
    // From a page: passed on only when the page is the current one.
    void slotOnGetAudioData(int wallType, int wallID, int status, int mute, int volume, QString sourceUrl);
    void slotOnGetAudioModeData(int wall_type, int wall_id, int audioMode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The current page as a wall view; null when there is none (or it is not one).
    WallWidget *currentPage() const;
    // The current page when its wall type and id are these.
    WallWidget *matchingPage(int wallType, int wallId) const;
    // The connections addPage made for each page, broken again by clearPages.
    QHash<QWidget *, QVector<QMetaObject::Connection>> m_wiring;
};
