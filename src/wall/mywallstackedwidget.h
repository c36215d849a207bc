#pragma once

#include "base/calllog.h"
#include "db/gridsettingdata.h"
#include "db/sourceinfo.h"

#include <QJsonObject>
#include <QPixmap>
#include <QRect>
#include <QStackedWidget>
#include <QString>
#include <QVector>

#include <utility>
#include <vector>

// The page control that holds one page per wall and matrix and shows the current one.
// For now a stand-in: it keeps its pages, paints its background and records what the
// panel page asks of it; the commands are not yet passed on to the pages.
class MyWallStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit MyWallStackedWidget(QWidget *parent = nullptr);
    ~MyWallStackedWidget() override;

    // Appends a wall or matrix page; the stack becomes its parent. The name is not kept.
    void addPage(QWidget *page, const QString &name);
    // Removes every page from the stack; the pages stay children of the stack.
    void clearPages();
    // Colour used when there is no picture; the picture is loaded from its path.
    void setBackground(const QString &color, const QString &imagePath);
    // The source of the selected window of the current page; all zero without one.
    SourceInfo currentWindowSource() const;

    // The pages in the order added, with the stack's page count before each was added.
    std::vector<std::pair<QWidget *, int>> pageList;
    // The control's element of the page file.
    QJsonObject element;
    int classifyIndex = 0;
    QPixmap backgroundPixmap;
    QString backgroundColor;
    QString backgroundImage;

    CallLog log;

signals:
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

protected:
    void paintEvent(QPaintEvent *event) override;
};
