#pragma once

#include "db/matrixoutputtable.h"
#include "db/sceneinfo.h"
#include "db/tableslice.h"
#include "db/walltable.h"
#include "widgets/mybasewidget.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QListWidget>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

class MyQButton;
class MyQLabel;
class QBoxLayout;
class QListWidgetItem;

// One scene thumbnail: the scene's windows as outlines over the wall (or over a grid of
// the matrix outputs), on the strip's background colour or picture (a shared decode at the
// item's size: the strip's items share one).
class MySceneItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MySceneItemWidget(QWidget *parent = nullptr);

    void setWall(int wallId, const WallData &wall);
    void setMatrix(int matrixId, const std::vector<MatrixOutputInfo> &outputs);
    // Stores the keys and the scene's windows, read by readWindows.
    void setScene(int wallType, int wallID, int sceneID, std::vector<SceneWindowInfo> windows);
    // The scene's windows, on any thread (the strip reads them on the database thread).
    static std::vector<SceneWindowInfo> readWindows(int wallType, int wallID, int sceneID);
    // Only the normal colour and picture are used.
    void setItemStyle(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                      const QString &pressedImage);
    // Maps the windows (and matrix cells) to the widget's current size.
    void updateRects();

    int wallType() const { return m_wallType; }
    int wallId() const { return m_wallId; }
    int sceneId() const { return m_sceneId; }
    const QVector<QRect> &windowRects() const { return m_windowRects; }
    const QVector<QRect> &cellRects() const { return m_cellRects; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::vector<SceneWindowInfo> m_windows;
    std::vector<MatrixOutputInfo> m_outputs;
    WallData m_wall{};
    int m_wallType = -1;
    int m_wallId = -1;
    int m_sceneId = -1;
    QVector<QRect> m_windowRects;
    QVector<QRect> m_cellRects;
    QString m_bgColor;
    PictureLook m_bgImage;
    ScaledPicture m_bgCopy;
};

// The strip's list: the plain widget resize, so the strip alone sizes its items.
class MySceneListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit MySceneListWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// The paged strip of scene thumbnails of the page's current wall or matrix, between a
// previous-page and a next-page button; a click asks the page to preview or call the
// scene. The items of the first page are reused for every page, and the strip reads the
// scenes of the page it shows, never all of them: a wall with a million stored scenes
// costs what one with a page of them does.
class SceneListFrame : public MyBaseWidget
{
    Q_OBJECT
public:
    // Item data roles: the thumbnail and the name label (as 64-bit integers), the scene
    // number shown (-1 for none).
    static constexpr int kThumbRole = 256;
    static constexpr int kLabelRole = 257;
    static constexpr int kSceneRole = 258;

    explicit SceneListFrame(QWidget *parent = nullptr);
    ~SceneListFrame() override;

    void setFrameSize(int width, int height);
    void updateItemSize();
    void setItemStyle(const QString &color, const QString &pressedColor, const QString &bgColor,
                      const QString &pressedBgColor, const QString &image, const QString &pressedImage);
    // Non-zero: previous button, list and next button in a column; 0: in a row.
    void setDirection(int direction);
    // Scenes per page; a value that is not positive is ignored.
    void setShowItemNum(int count);
    // The text is not shown: the buttons carry only their colours and pictures.
    void setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setNextBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setPrevBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                           const QString &pressedImage);
    void setNextBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                           const QString &pressedImage);
    void searchText(QString text) override;

    MySceneListWidget *listWidget() const { return m_listWidget; }
    MyQButton *prevBtn() const { return m_prevBtn; }
    MyQButton *nextBtn() const { return m_nextBtn; }
    MySceneItemWidget *thumbAt(int row) const;
    MyQLabel *labelAt(int row) const;
    int showItemNum() const { return m_showItemNum; }
    // The pages known from the page shown: those before it, it and the next one when more
    // scenes follow; 0 without scenes.
    int pageCount() const { return m_pages.knownPages(); }
    int currentPage() const { return m_pages.page(); }
    int direction() const { return m_vertical; }
    int wallType() const { return m_wallType; }
    int wallId() const { return m_wallId; }
    QString searchedText() const { return m_searchText; }
    // The strip's rows are being read, for a wall, a reload or a page turn (it shows what
    // it showed before until they come).
    bool reading() const { return m_readRunning; }
    // The pause before rows that could not be read are asked for again.
    static constexpr int kReadRetryMs = 1000;
    QSize thumbSize() const { return QSize(m_itemWidth, m_itemHeight); }
    QSize frameSize() const { return QSize(m_frameWidth, m_frameHeight); }

signals:
    void signalScenePrevewShow(int wall_id, int scene_id);

public slots:
    void onSearch(QString text);
    void onScreenChange(int wallType, int wallID);
    void onItemClicked(QListWidgetItem *item);
    void onPrevBtnClicked();
    void onNextBtnClicked();
    void onUpdateScene();
    // The scenes were changed by another operator PC: the strip is read again.
    void onPeerScenesChanged();

private:
    // What the strip shows of its wall or matrix: the first page of scenes (a row more
    // than the page holds, to know whether another follows) and the windows of each
    // scene on it.
    struct StripRows
    {
        WallData wall{};
        std::vector<MatrixOutputInfo> outputs;
        std::vector<SceneInfo> scenes;
        std::vector<SQLiteDB::SliceKey> keys;
        std::vector<std::vector<SceneWindowInfo>> windows;
        // The scenes could be read: false is no answer, never "no scenes".
        bool read = true;
    };
    // Reads them on any thread (afresh each time: the database thread may run it again).
    static void readStrip(int wallType, int wallId, int perPage, StripRows &out);
    // The scenes of one page after `after` and their windows, the same way.
    static void readPage(int wallType, int wallId, const SQLiteDB::SliceKey &after, int perPage, StripRows &out);
    static SQLiteDB::PagedRows<SceneInfo>::Reader pageReader(int wallType, int wallId);
    // Builds the strip's items from rows read for (wallType, wallId).
    void buildFrom(StripRows rows);
    // The strip's read is back: true when its rows are to be shown. A request that came
    // meanwhile makes them older than it: they are dropped and the strip is read again.
    // Rows that could not be read are asked for again (again) a little later, the strip
    // keeping what it shows.
    bool takeAnswer(bool read, std::function<void()> again);
    // Reads the page one on or back on the database thread and shows it once it is in.
    void turnPage(bool forward);

    struct ButtonLook
    {
        QString text;
        QString normalColor;
        QString pressedColor;
        QString normalBg;
        QString pressedBg;
        QString normalPicture;
        QString pressedPicture;
    };
    void computeSizes();
    void reload();
    void loadScenes();
    void clearItems();
    // The items show the scenes of the page in m_pages, with their windows as read.
    void showPage(std::vector<std::vector<SceneWindowInfo>> windows);
    void setButtonText(MyQButton *button, ButtonLook &look, const QString &normalColor, const QString &pressedColor);
    void setButtonPicture(MyQButton *button, ButtonLook &look, const QString &bgColor, const QString &pressedBgColor,
                          const QString &image, const QString &pressedImage);

    int m_showItemNum = 5;
    QString m_searchText;
    WallData m_wall{};
    std::vector<MatrixOutputInfo> m_outputs;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_listSpacing = 20;
    int m_nameLabelHeight = 24;
    int m_vertical = 1;
    int m_allowance = 1;
    int m_sideMargin = 5;
    int m_endMargin = 5;
    int m_layoutSpacing = 5;
    int m_buttonWidth = 30;
    int m_buttonHeight = 30;
    int m_wallId = -1;
    int m_wallType = -1;
    // The wall or matrix whose scenes the items show.
    int m_shownId = -1;
    int m_shownType = -1;
    // The scenes of the page shown.
    SQLiteDB::PagedRows<SceneInfo> m_pages;
    QString m_itemColor;
    QString m_itemPressedColor;
    QString m_itemBgColor;
    QString m_itemPressedBgColor;
    QString m_itemImage;
    QString m_itemPressedImage;
    ButtonLook m_prevLook;
    ButtonLook m_nextLook;
    MyQButton *m_prevBtn = nullptr;
    MySceneListWidget *m_listWidget = nullptr;
    MyQButton *m_nextBtn = nullptr;
    QBoxLayout *m_layout = nullptr;
    quint64 m_generation = 0;
    // A read of the strip is on its way; another is due once it is back.
    bool m_readRunning = false;
    bool m_readAgain = false;
};
