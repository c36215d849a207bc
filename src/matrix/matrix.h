#pragma once

#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/sceneinfo.h"
#include "db/sourceinfo.h"
#include "db/windowinfo.h"
#include "net/noderecords.h"
#include "wall/canvasscreen.h"
#include "wall/wallwidget.h"

#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class MatrixScreen;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPaintEvent;
class QPushButton;
class QVBoxLayout;

// The most outputs a page shows a side, whatever the division (up to 999 a side): keeps
// out a page that builds thousands of output canvases at once; the page buttons reach
// the rest.
constexpr int kMaxPageSide = 16;

// The matrix page of the wall stack: the outputs of one matrix as canvases, rows x cols
// per page, one of them the current output that the panel's audio and node controls
// follow. GUI thread only.
class Matrix : public WallWidget
{
    Q_OBJECT
public:
    explicit Matrix(QWidget *parent = nullptr);
    ~Matrix() override;

    // Stores the record, lays out page 0 with its first output current and resumes a
    // plan of the matrix that was started. The page sets the colour first.
    void setMatrixInfo(MatrixInfo info);
    // Reads the outputs and shows page 0; called once by setMatrixInfo.
    void layoutOutputs();

    // The page's "VirWall" "normalColor", given to every cell.
    QString color = QStringLiteral("#ffffff");
    MatrixInfo matrixInfo;

    // What the page stack reads of the current output; "nothing current" answers "", 0,
    // the last audio copy and an unchanged out.
    void getAudioData(AudioStateInfo *out) override;
    int getAudioMode() const override;
    QString getCurrentNodeIp() const override;
    int getCurrentNodeModel() const override;
    void getSelectedSourceInfo(SourceInfo *out) override;
    bool hasOutputs() const override { return !outputs.empty(); }
    // Id of the last selected window (level order) of the current output, or -1.
    int getSelectedWindowId() const;

    // An output without a canvas on the shown page hears its live rows (as read) again:
    // "check" with their ids, then an "openwindow" (mirrored) per row whose source is known.
    void restoreOutputWindows(const QString &ip, const std::vector<WindowInfo> &rows, int protocol);

    // The page's forms of the output commands, sent to ip (and mirrored where the form says).
    void buildOpenWindowCmd(const QString &ip, int windowId, QRect rect, const SourceInfo &source, int stream,
                            int protocol, int winType);
    void buildCheckCmd(const QString &ip, const std::vector<WindowInfo> &rows);
    void buildClearWindowsCmd(const QString &ip, bool toOutput);
    void buildOpenAudioCmd(const QString &ip, const AudioStateInfo &audio);
    void buildCloseAudioCmd(const QString &ip, const QString &url, int windowId);
    void buildSyncSceneVideoCmd(const QString &ip, const SceneWindowInfo &row, int protocol);
    void buildSyncSceneAudioCmd(const QString &ip, const AudioStateInfo &row, int protocol);

    // Every output of the matrix, in the decoder nodes' sort order.
    std::vector<MatrixOutputInfo> outputs;
    std::vector<SourceInfo> *sources = nullptr;
    // The canvases of the shown page, row by row, and their captions.
    QList<MatrixScreen *> cells;
    QList<QLabel *> captions;
    AudioStateInfo audio;
    int currentAudioMode = 0;
    MatrixScreen *currentCell = nullptr;
    int page = 0;
    bool busy = false;
    bool hidden = false;
    qint64 lastAccepted = 0;

    QGridLayout *gridLayout;
    QHBoxLayout *buttonLayout;
    QVBoxLayout *pageLayout;
    QPushButton *prevButton;
    QPushButton *nextButton;

public slots:
    void onNextBtnClicked();
    void onPrevBtnClicked();
    void onSetMatrixNext(int wallType, int wallID, int next);
    void onSetMatrixDiv(int wallType, int wallID, int row, int col);
    void onSetMatrixNodeDiv(int wallType, int wallID, GridSettingData setting, QVector<QRect> &rects,
                            QVector<MarkInfo> &marks);
    void onSetCurrenNode();
    void onDragSignalEnd(int wallType, int wallID, QRect rect, char *fillStream, int size);
    void onUpdateDevState(QVector<DevNetState> &states);
    void onSetBackground(int wallType, int wallID, QString ip, QString picPath, QString clientPicPath);
    void onClearBackground(int wallType, int wallID, QString ip);

    // Scenes, plans, clearing, hide/show and full-output windows.
    void onCleanScreen(QWidget *page);
    void onCleanAllScreen(QWidget *page);
    void onHideAllScreen(QWidget *page);
    void onOpenllScreen(QWidget *page);
    void onStopPollScene(int wallType, int wallID);
    void onCallScene(int wallType, int wallID, int sceneID);
    // A running plan's step: paced as a call, and in its turn after a call under way.
    void onPlanStep(int wallType, int wallID, int sceneID);
    void onApplyScene(int wallType, int wallID, int sceneID);
    void onSaveScene(int wallType, int wallID, int sceneID);
    void onDeleteScene(int wallType, int wallID, int sceneID);
    void onApplyPlan(int wallType, int wallID, int planID);
    void onCallSceneProcess(QJsonObject &obj, int wallType, int wallID, QString ip);
    // The panel's audio requests act on the current output; its audio changes are reported.
    void onOpenAudio(int wallType, int wallID);
    void onAudioChange(int wallType, int wallID, int audioEvent, int value);
    void onAudioModeChange(int wallType, int wallID, int value);
    void onWallAudioChange(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isMine(int type, int id) const { return type == wallType && id == wallId; }
    // The division, each at least 1 and at most kMaxPageSide: the sides of a page.
    int rows() const;
    int cols() const;
    void buildCell(const MatrixOutputInfo &output, int row, int col);
    void buildPage(int index, int rows, int cols);
    void tearDownPage(int rows, int cols);
    void turnPage(bool next);
    void dropCurrent();
    // Scene calls and hide/show: refused (with the toast) while busy or when the last
    // accepted one is too recent by SceneGuard::tooSoon at a pace of limitMs.
    bool paceRefuses(qint64 now, qint64 limitMs);
    // The toast of a request refused for its pace.
    static void tellTooFast();
    // An accepted scene call: busy until the shown outputs are rebuilt from its rows.
    void callScene(int sceneID);
    MatrixScreen *cellOf(const QString &ip) const;
    QStringList outputIps() const;
    // Every output hears clearwindows and closeaudio, its live rows and audio row are
    // cleared, and the shown canvases are emptied.
    void clearEveryOutput();
    // The shown canvases brought in line with the live rows after a scene call: the
    // database worker reads every shown canvas's rows right after store (the call's own
    // write, in the same transaction; may be empty), so the GUI thread waits for no
    // commit. Then, in the page's order, the canvases are rebuilt one after the other
    // (windows, then audio), a large one in slices between turns of the event loop; then
    // runs after the last. A canvas deleted meanwhile is passed over. A call of another
    // PC (peerCall) is paced and gives way to a later one; begin runs when the step starts.
    void reloadShownOutputs(std::function<void()> store, const QString &label, bool peerCall,
                            std::function<void()> begin, std::function<void()> then);
    void reloadNextOutput();
    // The page goes (turned or divided anew): the canvases not yet rebuilt are left, the
    // one rebuilding drops its slices, and the run ends at once.
    void endOutputReloads();
    // The running scene call is finished at once, the rebuilding output's remaining slices
    // and the outputs still waiting their turn, so that the edit sees the scene on
    // every output. Nothing when no call runs.
    void finishOutputReloads();
    // What can be finished now is: the running call's rebuild of every output, another PC's
    // call waiting only for its pace, and what waited behind them.
    void bringInWhatIsReady();
    // A command of the page (clear, hide, open-all): it runs in its turn, after a scene
    // whose rows are still on their way.
    void pageCommand(std::function<void()> command);
    // Queues a write of the page's rows to the database thread (see CanvasScreen::storeRows).
    void storePage(std::function<void()> write, const char *what) const;
    // The hide command in its turn: hide (hasWindows: the matrix has live windows, or it is
    // not hidden), or show again what was hidden; done once the outputs have it.
    void hideOrShow(bool hasWindows, CanvasOrder::Done done);
    // The current source on every output, the open-all command in its turn.
    void openEveryOutput(SourceInfo source);
    // The stored scenes, read per output and per scene, pushed to the outputs.
    void pushScenes(const std::vector<SceneInfo> &scenes,
                    const std::vector<std::vector<std::vector<SceneWindowInfo>>> &windows,
                    const std::vector<std::vector<std::vector<AudioStateInfo>>> &audioRows,
                    const std::vector<std::string> &ips);
    // The order the page and its outputs apply what changes their windows in.
    CanvasOrder *m_order = nullptr;

    struct OutputToReload
    {
        QPointer<MatrixScreen> cell;
        std::shared_ptr<CanvasScreen::LiveRows> rows;
    };
    QList<OutputToReload> m_outputsToReload;
    QPointer<MatrixScreen> m_outputReloading;
    std::function<void()> m_outputsReloaded;
    bool m_reloadRunning = false;
    // A canvas that finished inside reloadWindows asks the loop to take the next one.
    bool m_reloadLoop = false;
    bool m_reloadNext = false;
};
