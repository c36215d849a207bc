#pragma once

// The control room the room benches run in: 98 nodes on loopback (90 decoders in the
// decoder table, 8 encoders in the source table) that answer the node poller, a 2 x 2 wall
// (wall id 1) and a 3 x 3 matrix on nine of the decoders (matrix id 7), each with two
// scenes; the running plans and other operator PCs that call those scenes and change the
// windows. Header only; the benches link the test support and the layers they drive.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixoutputtable.h"
#include "db/matrixscenetable.h"
#include "db/matrixtable.h"
#include "db/sourcetable.h"
#include "db/wallscenetable.h"
#include "matrix/matrix.h"
#include "matrix/matrixscreen.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/canvaswindow.h"
#include "wall/screen.h"

#include "dbtestutil.h"
#include "decoderrows.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "sourcerows.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace room {

constexpr int kBlock = FakeNodeBlock::ControlRoomBench;
constexpr int kWallId = 1;
constexpr int kMatrixId = 7;
constexpr int kDecoders = 90;
constexpr int kEncoders = 8;
constexpr int kMatrixOutputs = 9; // the first nine decoders

inline QString decoderIp(int i) { return FakeNode::address(kBlock, 1 + i); }
inline QString encoderIp(int i) { return FakeNode::address(kBlock, 101 + i); }
inline QByteArray encoderId(int i) { return "enc-" + QByteArray::number(i + 1); }

// The running plans call the wall's scenes every 5 s and the matrix's every 7 s; other
// PCs change a window every 250 ms and call a wall scene every 20 s.
constexpr int kWallCallMs = 5000;
constexpr int kMatrixCallMs = 7000;
constexpr int kPeerCallMs = 20000;
constexpr int kChangeMs = 250;

// The stored room: decoders, encoders, the wall and the matrix with two scenes each.
inline void storeRoom()
{
    addAdministrator();
    for (int i = 0; i < kDecoders; ++i)
        storeOutputDecoder(decoderIp(i), 1 + i);
    for (int i = 0; i < kEncoders; ++i) {
        const DataQRM_Source_DevInfo row =
            encoderChannelRow(encoderId(i), encoderId(i), encoderIp(i).toLatin1(), i + 1);
        SQLiteDB::SourceTable().add(&row, 0);
    }

    addWall(kWallId);
    for (int scene : {1, 2}) {
        addWallScene(kWallId, scene, "s");
        for (int w = 0; w < 4; ++w) {
            const SceneWindowInfo row =
                sceneWindow(scene * 10 + w, kWallId, scene, QRect((w % 2) * 1920, (w / 2) * 1080, 1920, 1080),
                            encoderId((scene - 1) * 4 + w).constData(), "", w);
            SQLiteDB::WallSceneWindowTable().insertSceneWindow(&row);
        }
    }

    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M7");
    matrix.row = 3;
    matrix.col = 3;
    SQLiteDB::MatrixTable().insertOne(matrix);
    for (int i = 0; i < kMatrixOutputs; ++i) {
        MatrixOutputInfo bind;
        std::memset(&bind, 0, sizeof bind);
        bind.id = 101 + i;
        bind.wall_id = kMatrixId;
        std::strncpy(bind.ip, decoderIp(i).toLatin1().constData(), sizeof bind.ip - 1);
        SQLiteDB::MatrixOutputTable().bindOne(bind);
    }
    // Scene 1: one full window on every output; scene 2: four quarters on every output.
    SQLiteDB::MatrixSceneTable().Sync_Scene(kMatrixId, 1, "one");
    SQLiteDB::MatrixSceneTable().Sync_Scene(kMatrixId, 2, "four");
    for (int i = 0; i < kMatrixOutputs; ++i) {
        const QByteArray ip = decoderIp(i).toLatin1();
        const SceneWindowInfo full =
            sceneWindow(0, kMatrixId, 1, QRect(0, 0, 1920, 1080), encoderId(i % kEncoders).constData(), ip.constData());
        SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&full);
        for (int w = 0; w < 4; ++w) {
            const SceneWindowInfo quarter =
                sceneWindow(w, kMatrixId, 2, QRect((w % 2) * 960, (w / 2) * 540, 960, 540),
                            encoderId((i + w) % kEncoders).constData(), ip.constData(), w);
            SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&quarter);
        }
    }
    settleDatabaseWrites();
}

// The nodes: every one answers the on-line poll; the matrix's outputs take commands, the
// encoders answer the attribute poll. Says how many listen. Without keepDatagrams they
// keep none of what they receive, for runs of hours.
inline std::vector<std::unique_ptr<FakeNode>> startNodes(bool keepDatagrams = true)
{
    std::vector<std::unique_ptr<FakeNode>> nodes;
    int listening = 0;
    for (int i = 0; i < kDecoders; ++i) {
        FakeNodeInfo info;
        info.id = 1 + i;
        nodes.emplace_back(new FakeNode(decoderIp(i), info));
        nodes.back()->setKeepDatagrams(keepDatagrams);
        listening += nodes.back()->listenBinary() ? 1 : 0;
        if (i < kMatrixOutputs)
            nodes.back()->listenCommands();
    }
    for (int i = 0; i < kEncoders; ++i) {
        FakeNodeInfo info;
        info.devType = 1;
        info.id = 101 + i;
        nodes.emplace_back(new FakeNode(encoderIp(i), info));
        nodes.back()->setKeepDatagrams(keepDatagrams);
        listening += nodes.back()->listenBinary() ? 1 : 0;
        nodes.back()->listenCommands();
        nodes.back()->setAnswerVencAttr(true);
    }
    std::printf("%d of %d fake nodes listening\n", listening, kDecoders + kEncoders);
    return nodes;
}

// As the page manager starts the polls, at their own timing; counts the cycles.
inline DevsMantain *startPolls(int *stateCycles, int *encoderCycles)
{
    DevsMantain *poller = DevsMantain::instance();
    poller->loadEncoderList(-1);
    poller->loadNodeList(-1);
    poller->startStatePoll();
    poller->startEncoderPoll();
    QObject::connect(poller, &DevsMantain::updateDevsState, poller,
                     [stateCycles](QVector<DevNetState> &) { ++*stateCycles; });
    QObject::connect(poller, &DevsMantain::sourceAttrFinish, poller, [encoderCycles] { ++*encoderCycles; });
    return poller;
}

// Another PC opens a window of a known encoder, moves it, then closes it.
inline QByteArray peerChange(const char *cmd, int wallType, int id, const QString &outputIp, int step)
{
    QByteArray fields = "\"cmd\":\"" + QByteArray(cmd) + "\",\"id\":" + QByteArray::number(id) +
                        ",\"wallid\":" + QByteArray::number(wallType == 1 ? kWallId : kMatrixId) +
                        ",\"walltype\":" + QByteArray::number(wallType);
    if (wallType == 0)
        fields += ",\"outputip\":\"" + outputIp.toLatin1() + "\"";
    const int x = (step * 97) % 960;
    const int y = (step * 53) % 540;
    if (std::strcmp(cmd, "openwindow") == 0) {
        const QByteArray source = encoderId(step % kEncoders);
        fields += ",\"devid\":1,\"level\":" + QByteArray::number(step % 16) + ",\"source_id\":\"" + source +
                  "\",\"suburl\":\"rtsp://10.0.0.5/" + source + "/sub\",\"type\":1,\"url\":\"rtsp://10.0.0.5/" +
                  source + "/main\",\"x\":" + QByteArray::number(x) + ",\"y\":" + QByteArray::number(y) +
                  ",\"width\":960,\"height\":540";
    } else if (std::strcmp(cmd, "changewindow") == 0) {
        fields += ",\"x\":" + QByteArray::number(960 - x) + ",\"y\":" + QByteArray::number(540 - y) +
                  ",\"width\":640,\"height\":360";
    }
    return "{" + fields + "}";
}

inline QByteArray peerCallScene(int scene)
{
    return "{\"cmd\":\"callscene\",\"id\":" + QByteArray::number(scene) + ",\"wallid\":1,\"walltype\":1}";
}

// Changes of the wall and the matrix, by kind.
struct Counts
{
    int open = 0, change = 0, close = 0, call = 0;
    int total() const { return open + change + close + call; }
};

// The room at work once started: this PC's running plans call the wall's two scenes and
// the matrix's two in turn; through the management node other PCs open, move and close a
// window on the wall, then on a matrix output, and call a wall scene. Counts what was sent
// and what the link heard.
class RoomPlans
{
public:
    RoomPlans(Screen &screen, Matrix &matrix, FakeManagementNode &management)
    {
        auto *link = SyncTcpJsonDataProcManager::instance();
        QObject::connect(link, &SyncTcpJsonDataProcManager::signalOpenWindowProcess, &m_context,
                         [this](QJsonObject &, int, int, QString) { ++heard.open; });
        QObject::connect(link, &SyncTcpJsonDataProcManager::signalChangeWindowProcess, &m_context,
                         [this](QJsonObject &, int, int, QString) { ++heard.change; });
        QObject::connect(link, &SyncTcpJsonDataProcManager::signalCloseWindowProcess, &m_context,
                         [this](QJsonObject &, int, int, QString) { ++heard.close; });
        QObject::connect(link, &SyncTcpJsonDataProcManager::signalCallSceneProcess, &m_context,
                         [this](QJsonObject &, int, int, QString) { ++heard.call; });
        QObject::connect(&m_wallPlan, &QTimer::timeout, &m_context, [this, &screen] {
            emit screen.signalCallScene(1, kWallId, 1 + wallCalls % 2);
            ++wallCalls;
        });
        QObject::connect(&m_matrixPlan, &QTimer::timeout, &m_context, [this, &matrix] {
            emit matrix.signalCallScene(0, kMatrixId, 1 + matrixCalls % 2);
            ++matrixCalls;
        });
        QObject::connect(&m_peerPlan, &QTimer::timeout, &m_context, [this, &management] {
            management.sendFrame(0x6300, peerCallScene(1 + sent.call % 2));
            ++sent.call;
        });
        QObject::connect(&m_changes, &QTimer::timeout, &m_context, [this, &management] {
            const int round = m_step / 6;
            const int phase = m_step % 6;
            const int wallType = phase % 2 == 0 ? 1 : 0;
            const char *cmd = phase < 2 ? "openwindow" : phase < 4 ? "changewindow" : "closewindow";
            const int id = (wallType == 1 ? 5000 : 100) + round % 1000;
            management.sendFrame(0x6300, peerChange(cmd, wallType, id, decoderIp(round % kMatrixOutputs), round));
            (phase < 2 ? sent.open : phase < 4 ? sent.change : sent.close) += 1;
            ++m_step;
            // The fake keeps every frame the client mirrors to it; nothing here reads them.
            if (m_step % 400 == 0)
                management.clearFrames();
        });
    }
    RoomPlans(const RoomPlans &) = delete;
    RoomPlans &operator=(const RoomPlans &) = delete;

    void start()
    {
        m_wallPlan.start(kWallCallMs);
        m_matrixPlan.start(kMatrixCallMs);
        m_peerPlan.start(kPeerCallMs);
        m_changes.start(kChangeMs);
    }
    void stop()
    {
        m_wallPlan.stop();
        m_matrixPlan.stop();
        m_peerPlan.stop();
        m_changes.stop();
    }

    Counts sent, heard;
    int wallCalls = 0, matrixCalls = 0;

private:
    QObject m_context; // the connections end with this object
    QTimer m_wallPlan, m_matrixPlan, m_peerPlan, m_changes;
    int m_step = 0;
};

// The matrix page of the room shown, its outputs made.
inline void showMatrix(Matrix &matrix)
{
    MatrixInfo info;
    std::memset(&info, 0, sizeof info);
    SQLiteDB::MatrixTable().getOne(kMatrixId, info);
    matrix.setMatrixInfo(info);
    matrix.resize(960, 600);
    matrix.show();
}

// The 2 x 2 wall's canvas and the matrix page shown, waited for (a minute at most) until
// both loaded their windows; says so.
inline void showRoom(Screen &screen, Matrix &matrix)
{
    screen.setWallInfo(wall2x2(kWallId));
    screen.resize(960, 540);
    screen.show();
    showMatrix(matrix);
    const auto matrixLoaded = [&matrix] {
        return std::all_of(matrix.cells.begin(), matrix.cells.end(), [](MatrixScreen *c) { return c->windowsLoaded; });
    };
    if (!QTest::qWaitFor([&] { return screen.restored && matrixLoaded(); }, 60000))
        std::printf("the room did not load within a minute\n");
    std::printf("wall shown %s, matrix shown with %d outputs %s\n", screen.restored ? "and loaded" : "NOT loaded",
                int(matrix.cells.size()), matrixLoaded() ? "and loaded" : "NOT loaded");
}

// The polls stopped and the management link ended, at the end of a run.
inline void stopRoom(DevsMantain *poller)
{
    poller->stopStatePoll();
    poller->stopEncoderPoll();
    endAllSyncPeers();
}

// The room at work, made in this order: the nodes answering and polled, the wall and the
// matrix shown, the link to the management node up, the plans ready to start. Gone, the
// polls are stopped and the link ended.
class LiveRoom
{
public:
    explicit LiveRoom(bool keepDatagrams = true)
        : nodes(startNodes(keepDatagrams)), poller(startPolls(&stateCycles, &encoderCycles)),
          management(FakeNode::address(kBlock, 250))
    {
        showRoom(screen, matrix);
        if (!linkToManagement(management))
            std::printf("the management node was not reached\n");
        // After the canvases: they hear each change before it is counted as heard.
        plans.emplace(screen, matrix, management);
    }
    ~LiveRoom() { stopRoom(poller); }
    LiveRoom(const LiveRoom &) = delete;
    LiveRoom &operator=(const LiveRoom &) = delete;

    const std::vector<std::unique_ptr<FakeNode>> nodes;
    int stateCycles = 0, encoderCycles = 0;
    DevsMantain *const poller;
    Screen screen;
    Matrix matrix;
    FakeManagementNode management;
    std::optional<RoomPlans> plans;
};

// What a room bench runs in while it lives: a test folder, plain video views, the prompt
// given answering every box, the source texts, window previews that start no stream.
// Gone, it stores what the database worker still holds.
class Environment
{
public:
    explicit Environment(Prompt *prompt)
    {
        Prompt::install(prompt);
        GlobalData::instance();
        UIData::instance()->setLanguage(0);
        CanvasWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                          [](StreamView *, QString, QString, int, int, bool) {}});
    }
    ~Environment()
    {
        Prompt::install(nullptr);
        CanvasWindow::setPreviewRegistry({});
        DbWorker::instance()->finish();
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    TestEnv m_env;
    PlainVideoViews m_views;
};

} // namespace room
