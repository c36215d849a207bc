#pragma once

// The control room the room benches run in: 98 nodes on loopback (90 decoders in the
// decoder table, 8 encoders in the source table) that answer the node poller, a 2 x 2 wall
// (wall id 1) and a 3 x 3 matrix on nine of the decoders (matrix id 7), each with two
// scenes. Header only; the benches link the test support and the layers they drive.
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
#include "net/devsmantain.h"
#include "wall/canvaswindow.h"

#include "dbtestutil.h"
#include "decoderrows.h"
#include "fakenode.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "sourcerows.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>
#include <cstring>
#include <memory>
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
// encoders answer the attribute poll. Says how many listen.
inline std::vector<std::unique_ptr<FakeNode>> startNodes()
{
    std::vector<std::unique_ptr<FakeNode>> nodes;
    int listening = 0;
    for (int i = 0; i < kDecoders; ++i) {
        FakeNodeInfo info;
        info.id = 1 + i;
        nodes.emplace_back(new FakeNode(decoderIp(i), info));
        listening += nodes.back()->listenBinary() ? 1 : 0;
        if (i < kMatrixOutputs)
            nodes.back()->listenCommands();
    }
    for (int i = 0; i < kEncoders; ++i) {
        FakeNodeInfo info;
        info.devType = 1;
        info.id = 101 + i;
        nodes.emplace_back(new FakeNode(encoderIp(i), info));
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

// The polls stopped and the management link ended, at the end of a run.
inline void stopRoom(DevsMantain *poller)
{
    poller->stopStatePoll();
    poller->stopEncoderPoll();
    endAllSyncPeers();
}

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
