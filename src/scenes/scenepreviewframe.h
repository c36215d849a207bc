#pragma once

#include "db/sceneinfo.h"
#include "db/sourceinfo.h"
#include "widgets/scaledpicture.h"

#include <QByteArray>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

class PreviewItemWidget;
class QLabel;
class QPushButton;
class VideoClientManager;

// The preview area of a scene: the wall's cell grid (or the matrix outputs' grid) on a
// light background; the tiles it holds keep their wall positions when it is resized.
class ScenePreviewVirScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ScenePreviewVirScreen(QWidget *parent = nullptr);
    ~ScenePreviewVirScreen() override;

    void setGrid(int rows, int cols);
    // The coordinate space the children's rectangles are given in.
    void setWallSize(int width, int height);
    // A child placed at rect of the wall space; placed at once when both sizes are known.
    void addItem(QWidget *child, QRect rect);
    void clearItems() { m_children.clear(); }

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    QSize wallSize() const { return QSize(m_wallWidth, m_wallHeight); }
    int itemCount() const { return m_children.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_rows = 0;
    int m_cols = 0;
    int m_wallWidth = 0;
    int m_wallHeight = 0;
    QImage m_background;
    ScaledImage m_backgroundCopy;
    QList<QPair<QRect, QPointer<QWidget>>> m_children;
};

// The panel of the scene preview: title, preview area with one live tile per window of
// the scene, and the call and cancel buttons.
class ScenesLayout : public QWidget
{
    Q_OBJECT
public:
    explicit ScenesLayout(QWidget *parent = nullptr);
    ~ScenesLayout() override;

    // Shows the scene's windows as live tiles; the title names the scene.
    virtual void showScene(int wallType, int wallID, int sceneID);

    QLabel *titleLabel() const { return m_title; }
    ScenePreviewVirScreen *previewArea() const { return m_area; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    const QList<PreviewItemWidget *> &tiles() const { return m_tiles; }

signals:
    void signalCallScene(int wall_type, int wall_id, int scene_id);
    void signalHide();

public slots:
    void onSumbitClicked();
    void onCanelClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // No more tiles than a wall shows windows: a stored scene of more makes the first ones.
    static constexpr int kMaxTiles = 512;
    void addTile(const SourceInfo &source, int previewVal, const QRect &areaRect, const QRect &wallRect);
    void releaseTiles();
    void showWallScene(int wallID, int sceneID, int previewVal, QSize area);
    void showMatrixScene(int matrixID, int sceneID, int previewVal, QSize area);

    QLabel *m_title = nullptr;
    ScenePreviewVirScreen *m_area = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
    VideoClientManager *m_registry = nullptr;
    // The source a saved window names, read once a shown scene (false: none is stored).
    bool sourceOf(const SceneWindowInfo &window, SourceInfo *out);

    QList<PreviewItemWidget *> m_tiles;
    QHash<QByteArray, std::pair<bool, SourceInfo>> m_sourceOf;
    int m_tilesLeftOut = 0;
    int m_sceneId = -1;
    int m_wallType = 0;
    int m_wallId = 0;
};

// The scene preview pop-up: a nearly transparent cover over the page with the panel in
// its middle; a press outside the panel closes it.
class ScenePreviewFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ScenePreviewFrame(QWidget *parent = nullptr);

    void showScene(int wallType, int wallID, int sceneID);

    ScenesLayout *panel() const { return m_panel; }

signals:
    // The operator calls the previewed scene.
    void callScene(int wall_type, int wall_id, int scene_id);
    // The preview closed.
    void signalHide();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ScenesLayout *m_panel = nullptr;
};
