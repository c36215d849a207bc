#pragma once

#include "db/gridsettingdata.h"
#include "db/matrixtable.h"
#include "db/sourceinfo.h"
#include "db/walltable.h"
#include "pages/pagefile.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QRecursiveMutex>
#include <QSize>
#include <QVector>
#include <QWidget>

#include <functional>
#include <vector>

class Loading;
class VideoView;
class MyWallStackedWidget;

// One registered control of a page. Pages find their controls by type id.
struct ControlRecord
{
    QWidget *widget = nullptr;
    int type = -1;
    int group = 0;
    QString ownerName;
    QString ref;
    QString name;
};

// One full-screen panel page: a top-level widget without layout on which every control
// of its page file sits at an absolute, scaled position.
class PageWidget : public QWidget
{
    Q_OBJECT
public:
    PageWidget(int placeId, int mainPage, const QString &pageFile, QWidget *parent = nullptr);
    ~PageWidget() override;

    // 0 rebuilds the wall selector and the wall stack from the database (once the
    // database thread has read them: the old pages stay until then), 1 reloads the
    // preview strip; anything else does nothing.
    virtual void refresh(int what);
    // The walls and matrices of refresh(0) are being read.
    bool pagesReading() const { return m_pagesReading; }
    void showLoading(bool show, const QString &tip);
    // Add one page per wall, then per matrix, to the wall stack.
    void loadWalls(const std::vector<WallData> &walls);
    void loadMatrices(const std::vector<MatrixInfo> &matrices);
    void relayout(int oldWidth, int newWidth, int oldHeight, int newHeight);
    static QRect scaleRect(const QRect &r, int oldWidth, int newWidth, int oldHeight, int newHeight);

    // The factory: builds the control of one page-file element. Always 0.
    int createControl(const QString &typeName, const QJsonObject &element);
    void addControl(const ControlRecord &record);
    QWidget *findControl(int type) const;
    const QVector<ControlRecord> &controls() const { return m_controls; }

    // Readers of the element keys, with this page's scaling and picture folder.
    int readCommonKeys(const QJsonObject &element, CommonKeys *keys) const;
    int readItemStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readNextButtonStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readPrevButtonStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readSearchButtonKeys(const QJsonObject &element, SearchButtonKeys *keys) const;
    int readSliderKeys(const QJsonObject &element, SliderKeys *keys, const QSize &control) const;
    QString resolveImagePath(const QString &text) const;
    // The common keys with the builders' starting values.
    static CommonKeys startingKeys();

    QString pageFile() const { return m_pageFile; }
    QString pageFolder() const { return m_reader.pageFolder(); }
    int mainPage() const { return m_mainPage; }
    int placeId() const { return m_placeId; }
    int designWidth() const { return m_reader.designWidth(); }
    int designHeight() const { return m_reader.designHeight(); }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    int titleBarHeight() const { return m_titleBarHeight; }
    bool isPortrait() const { return m_portrait != 0; }
    QString backgroundColor() const { return m_reader.backgroundColor(); }
    const QPixmap &backgroundPicture() const { return m_background.held(); }
    int currentWallId() const { return m_currentWallId; }
    int currentWallType() const { return m_currentWallType; }
    QString currentNodeIp() const { return m_currentNodeIp; }
    int currentNodeType() const { return m_currentNodeType; }
    int preLayoutMode() const { return m_preLayoutMode; }
    // The wall stack that reported its current node last; null before any report.
    QObject *nodeReporter() const { return m_nodeReporter.data(); }
    // The source of the window selected on the reporting stack; all zero without a
    // stack. Tests replace the reader; an empty reader restores the stack's own answer.
    using WindowSourceReader = std::function<SourceInfo(QObject *reporter)>;
    static void setWindowSourceReader(WindowSourceReader reader);
    SourceInfo reporterWindowSource() const;
    // Shows the refusal box while a pre-layout mode is on; true when it did.
    bool refusedInPreLayout() const;
    Loading *loadingOverlay() const { return m_loading; }
    QWidget *dragPicture() const { return m_dragWidget; }

signals:
    void signalSwitchPage(const QString &pageFile);
    void signalFuncSetting(int type, int arg);

    // To the wall stacks: commands without wall identity; the stack completes them with
    // its current page's wall type and id.
    void signalWallChange(int wallType, int wallId);
    void signalSetMatrixDiv(int row, int col);
    void signalSetMatrixNext(int next);
    void signalCleanScreen();
    void signalToTop(int raise);
    void signalCleanAllScreen();
    void signalOpenFullScreen();
    void signalHideAllScreen();
    void signalSetWallGrid(GridSettingData gridSettingData, QVector<QRect> &vecRect, QVector<MarkInfo> &vecMark);
    void signalOpenAudio();
    void signalAudioChange(int audioEvent, int value);
    void signalAudioModeChange(int mode);
    void signalSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void signalClearBackground(int wall_type, int wall_id, QString ip);
    void signalCallScene(int wall_type, int wall_id, int sceneID);
    void signalStopPollScenes(int wall_type, int wall_id);
    void signalApplyScene(int wall_type, int wall_id, int sceneID);
    void signalSaveScene(int wall_type, int wall_id, int sceneID);
    void signalDeleteScene(int wall_type, int wall_id, int sceneID);
    void signalApplyPlan(int wall_type, int wall_id, int planID);
    void signalSignalDragEnd(QRect rect, char *buffer, int size);
    void signalCallPreLayout();
    void signalPreLayoutSelect(int mode);

    // To the source tabs and scene strips.
    void signalSourceSearch(QString text);
    void signalPageTurn(int index);
    void signalSceneSearch(QString text);
    void signalUpdateScene();
    // Another operator PC saved, deleted or synchronised scenes of the wall shown.
    void signalPeerScenesChanged();

    // To the audio, video and mode controls.
    void signalGetAudioStatusData(int status, QString text);
    void signalGetAudioSwitchData(int status);
    void signalGetAudioMuteData(int mute);
    void signalGetVideoSwitchData(int status);
    void signalGetAudioVolumeData(int volume);
    void signalGetAudioModeData(int mode);
    void signalGetSourceModeData(int mode);
    void signalGetModeData(int mode);

    // Nothing in the program listens to these yet.
    void signalFreeOpenModeChange(int mode);
    void signalOpenOverlayModeChange(int mode);
    void signalUpdatePlan();
    void signalCallPlan();

public slots:
    void onAvailableGeometryChanged(const QRect &rect);

    // Page actions: state reported by the wall stacks, the feature codes, selection
    // groups, mode and audio relays and the forwarding slots (pageactions.cpp).
    void slotOnWallChange(int wallType, int wallId);
    void slotGetCurrentNode(QString ip, int model);
    void slotAudioModeData(int wallType, int wallId, int mode);
    void slotAudioData(int wallType, int wallId, int status, int mute, int volume, QString sourceUrl);
    void slotGetPreLayoutData(int wallType, int wallId, int mode);
    void slotOnFeatureButtonClick();
    void slotOnCleanButtonClick();
    void slotOnCleanAllButtonClick();
    void slotOnAllFullButtonClick();
    void slotOnToTopButtonClick();
    void slotOnCallPreLayoutButtonClick();
    void slotOnPreLayoutModeButtonClick();
    void slotAudioModeSelect();
    void slotSourceModeSelect();
    void slotOnMatricDivBtnClicked(int row, int col);
    void slotOnMatricPageBtnClicked(int next);
    void slotOnSetWallGrid(GridSettingData gridSettingData, QVector<QRect> &vecRect, QVector<MarkInfo> &vecMark);
    void slotOnAudioSwitch(bool checked);
    void slotOnAudioStatusChange(int status);
    void slotOnAudioMute(int status);
    void slotOnAudioVolumeChange(int volume);
    void slotOnPageButtonClick();
    void slotOnOpenUrlButtonClick();
    void slotOnOpenProcessButtonClick();
    void slotOnHomeButtonClick();
    void slotOnFilePageTurnButtonClick();
    void slotOnVideoStatusChange(int status);
    void slotOnToTop();
    void slotOnToBottom();
    void slotAudioVideoModeClick();
    void slotVideoModeClick();
    void slotFreeOpenModeClick();
    void slotAdsorbModeClick();
    void slotOpenOverlayModeClick();
    void slotOpenRelaceModeClick();
    void slotExit();
    void slotHideAllScreen();
    void slotRS232Open();
    void slotRS232Close();
    void slotOnSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void slotOnClearBackground(int wall_type, int wall_id, QString ip);

    // Drag relay between the preview strip and the wall stack, and camera control from
    // the page's buttons (pagedrag.cpp).
    void slotOnSignalDragStart(char *buffer, int size, QSize drageSize);
    void slotOnSignalDragEnd(char *buffer, int size);
    void onPtzButtonPress();
    void onPtzButtonRelease();

    // Scenes and plans: the editors, the scene preview and the scene synchronisation
    // reports (pagescenes.cpp).
    void slotOnSceneSaveButtonClick();
    void slotOnPlanSaveButtonClick();
    void slotOnPlanStopButtonClick();
    void slotOnNewSceneDlgClose();
    void slotOnNewPlanDlgClose();
    void slotOnUpdateScene();
    void slotOnApplyScene(int wall_type, int wall_id, int sceneID);
    void slotOnSaveScene(int wall_type, int wall_id, int sceneID);
    void slotOnDeleteScene(int wall_type, int wall_id, int sceneID);
    void slotOnCallScene(int wall_type, int wall_id, int sceneId);
    void slotOnUpdatePlan();
    void slotOnApplyPlan(int wall_type, int wall_id, int planID);
    void slotOnShowScenePreview(int wallId, int sceneId);
    void slotOnScenePreviewClose();
    void slotSaveSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString text);
    void slotDeleteSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString text);
    void slotSyncSceneFinishProcess(QJsonObject &obj, int wall_type, int wall_id, QString text);
    void slotClearScenesProcess(QJsonObject &obj, int wall_type, int wall_id, QString text);
    void slotOnCallPlan(int planId);
    void slotOnStopPollScenes(int wall_type, int wall_id);

    // Pop-ups of the page: openers and closers (pagepopups.cpp).
    void slotOnAllGridSettingButtonClick();
    void slotOnBackgroundImageButtonClick();
    void slotOnOSDButtonClick();
    void slotOnTableLogoButtonClick();
    void slotOpenSetting();
    void slotOnSourceCrop();
    void slotOnSourceRightMenu();
    void slotOnKvmButtonClick();
    void slotOnShowSourcePreview(SourceInfo source);
    void slotOnAllGridSettingDlgClose();
    void slotOnWallBackgroundDlgClose();
    void slotOnNewWallOsdDlgClose();
    void slotOnWallTableLogoDlgClose();
    void slotOnSettingDlgClose();
    void slotOnSourceCropDlgClose();
    void slotOnSourcePreviewClose();

    // User-command and matrix command buttons (pagecmds.cpp).
    void slotCmdButtonSelect();
    void slotOnCmdStatusButtonChanged(bool checked);
    void slotMatrixButtonClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadPageFile();
    // What the page set shows; read afresh on any thread (the database thread may run it
    // again).
    struct PageSetRows
    {
        std::vector<WallData> walls;
        std::vector<MatrixInfo> matrices;
    };
    static void readPageSet(int placeId, int userId, PageSetRows &out);
    // At construction: reads the page set and fills the wall stack, or has the database
    // thread read it when the file could not be read.
    void loadPages();
    // Fills the wall stack with the walls, then the matrices, and shows the page it lands
    // on as the current wall.
    void showPages(const PageSetRows &rows);
    // refresh(0): the database thread reads the page set; rebuildPages replaces the
    // selector's entries and the stack's pages with it.
    void requestPages();
    void rebuildPages(const PageSetRows &rows);
    void logGeometry(int portrait, const QRect &rect);
    void resizePage(int width, int height);
    // The KVM action for a source chosen by classification (0: the selected window of
    // the reporting stack, otherwise the current source); the KVM button and feature
    // code 10 both end here (pagepopups.cpp).
    void openKvmWindow(int classification);

    bool m_built = false;
    bool m_pagesReading = false;
    bool m_pagesAgain = false;
    QString m_pageFile;
    int m_mainPage;
    int m_placeId;
    int m_currentWallId = -1;
    int m_currentWallType = -1;
    QString m_currentNodeIp;
    int m_currentNodeType = 0;
    int m_preLayoutMode = 0;
    QPointer<QObject> m_nodeReporter;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_titleBarHeight = 0;
    int m_dragWidth = 160;
    int m_dragHeight = 90;
    int m_portrait = 0;
    PageFileReader m_reader;
    PictureLook m_background;
    ScaledPicture m_backgroundCopy;
    QVector<ControlRecord> m_controls;
    QWidget *m_dragWidget = nullptr;
    Loading *m_loading = nullptr;

    // scenes and pop-ups state
    // False while another opening runs; otherwise sets the open guard and takes the
    // pop-up lock, which endOpening gives back.
    bool beginOpening();
    void endOpening();
    // Fixes a pop-up to the page's size at the page's corner.
    void fitToPage(QWidget *popup) const;
    // Hides a kept pop-up (when it exists) under the close guard, holding the pop-up
    // lock while it hides when takeLock.
    void closeKept(QWidget *popup, bool takeLock);
    // The full-page editors follow a re-layout of the page.
    void resizeEditors(int width, int height);
    // At destruction: the pop-ups stop talking to the page, and those that hold
    // streams or state go first.
    void releasePopups();
    bool m_openGuard = false;
    bool m_closeGuard = false;
    // Recursive: a pop-up that reports its exit while it is being opened is closed on the
    // same thread, inside the opening.
    QRecursiveMutex m_popupLock;
    class NewSceneFrame *m_sceneEditor = nullptr;
    class NewPlanFrame *m_planEditor = nullptr;
    class ScenePreviewFrame *m_scenePreview = nullptr;
    class AllGridSettingFrame *m_gridFrame = nullptr;
    class WallLayoutFrame *m_backgroundFrame = nullptr;
    class NewWallOsdFrame *m_osdFrame = nullptr;
    class WallTableLogoFrame *m_logoFrame = nullptr;
    class SettingLayout *m_settingsPage = nullptr;
    class SourceCropFrame *m_cropFrame = nullptr;
    // The KVM window or the source preview; at most one at a time.
    class KvmPreviewFrame *m_sourcePreview = nullptr;

    // drag relay state
    // The drag picture as a live view; the same object as m_dragWidget.
    VideoView *m_dragView = nullptr;
};
