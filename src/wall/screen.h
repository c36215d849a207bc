#pragma once

#include "db/walltable.h"
#include "db/wallnodetable.h"
#include "db/windowinfo.h"
#include "wall/wallcanvasmodel.h"
#include "wall/wallwidget.h"

#include <QImage>
#include <QMutex>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <vector>

class QLabel;
class ScreenBGImgClientManager;
class UnitWindow;

// The canvas of one video wall: its wall record and nodes, the screen cells and split
// grid (WallCanvasModel), the windows with their levels and the decode load per cell.
// Window rectangles, stored rows, capacity rules and node commands are in wall pixels;
// only drawing and the window widgets use canvas pixels. GUI thread only.
class Screen : public WallWidget, public WallCanvasModel
{
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);
    ~Screen() override;

    // Loads the wall: the record and its copied fields, grid and capacity settings, the
    // node and audio-node lists, the custom grid in wall pixels and the cell loads.
    void setWallInfo(WallData record);

    // Smallest window id no window has.
    int nextWindowId() const;
    // Id of the last selected window in list order; -1 when none is.
    int selectedWindowId() const;
    // Copies the first known source whose id text is sourceId; false when none is.
    bool findSource(QString sourceId, SourceInfo *out) const;
    virtual void getAudioInfo(AudioStateInfo *out);

    using WallCanvasModel::moveWindowLoad;
    // The window's load moved from its wall rectangle to newWallRect.
    bool moveWindowLoad(QRect newWallRect, UnitWindow *window);
    // Windows other than the two ids whose wall rectangle overlaps the cell area of
    // wallRect, on the given stream (15: any), in list order.
    void collectWindowsNear(QRect wallRect, int exceptId1, int exceptId2, QVector<UnitWindow *> *out,
                            int stream) const;
    // Orders windows by ascending level (the last one is on top).
    void sortWindowsByLevel();
    // Level and rectangle of the window's dp_wall_window row.
    void saveWindowLevel(int windowId, int level);
    void saveWindowRect(int windowId, QRect wallRect);

    // Lays the stored windows out once the canvas has a size.
    void restoreWindows();

    QLabel *selectionBand;
    QPixmap nodeOnlineIcon;
    QPixmap nodeOfflineIcon;
    // Held while a background-upload result is handled.
    QMutex bgMutex;
    bool multicastMode = false;
    int maxWindows = 512;
    bool capacityCheck = false;
    bool overlapAllowed = false;
    bool freePlacement = false;
    bool streamBalancing = true;
    bool busy = false;
    int restored = 0;
    QString labelColor;
    int labelFontSize = 0;
    int labelBold = 0;
    bool showFrame = true;
    int nodeType = 0;
    // 0: the wall's audio follows the last opened window.
    int audioMode = 0;
    AudioStateInfo audioState;
    int streamProtocol = 0;
    int aspectGcd = 0;
    WallData wallData;
    // Every known source (DevsMantain's list), read in place.
    std::vector<SourceInfo> *encoderSources;
    std::vector<WallAudioNode> audioNodes;
    // Windows in level order; the last pair is the topmost window.
    QVector<QPair<UnitWindow *, int>> windows;
    bool drawing = false;
    bool bandMoved = false;
    QRect bandRect;
    QPoint pressPoint;
    int pieceRule = 0;
    int minWidth = 64;
    int minHeight = 64;
    QObject *imageWorker = nullptr;
    ScreenBGImgClientManager *bgImageClient;
    QVector<QString> bgHosts;
    QImage bgImage;
    QString bgImagePath;
    bool windowsHidden = false;
    qint64 lastSceneCallMs = 0;

public slots:
    void onSetBGImageResult(QString host, int error);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
};
