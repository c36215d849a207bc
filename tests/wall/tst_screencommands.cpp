// The wall canvas's commands as fake decoder and audio nodes on 127.0.38.x:6004 and the
// management nodes receive them: destinations, order, repeats, the sending card, and
// what the stream switch, clearing the windows and closing the audio leave behind.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallaudiostatetable.h"
#include "db/sysconfigtable.h"
#include "db/wallnodetable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "net/nodecommand.h"
#include "wall/unitwindow.h"

#include "dbtestutil.h"
#include "fakecards.h"
#include "fakemanagementnode.h"
#include "commandfence.h"
#include "fakenode.h"
#include "netns.h"
#include "sourcerows.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// JSON text written with single quotes, for readability.
QString q(const char *text)
{
    return QString::fromUtf8(text).replace('\'', '"');
}

constexpr int kBlock = FakeNodeBlock::WallCommands;
constexpr int kWallId = 3;

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// One call of the mirror sender.
struct MirrorCall
{
    QByteArray text;
    int wallId;
    int wallType;
    QString outputIp;
};

WallData wallRecord(int rows, int cols)
{
    WallData wall;
    std::memset(&wall, 0, sizeof wall);
    wall.id = kWallId;
    std::strcpy(wall.name, "wall");
    wall.rows = rows;
    wall.cols = cols;
    wall.unitw = 1920;
    wall.unith = 1080;
    wall.ledw = 1920 * cols;
    wall.ledh = 1080 * rows;
    wall.grid_standard = 1;
    return wall;
}

SourceInfo source(const char *id, int stream)
{
    return windowSourceInfo(id, 1920, 1080, 30, 640, 360, stream);
}

} // namespace

class TestScreenCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void switchWindowStream();
    void switchToTheCurrentStreamDoesNothing();
    void destinations_data();
    void destinations();
    void repeatedNodeEmptyCellAndSelectedCard();
    void clearWindows();
    void closeWallAudio();
    void mirrorThroughTheManagementNode();

private:
    // Wall kWallId with the given cells bound (row-major ip list, "" for unbound) and
    // one audio node, loaded into the canvas.
    void loadWall(Screen &screen, int rows, int cols, const QStringList &cellIps);
    UnitWindow *addWindow(Screen &screen, int id, QRect rect, int stream);
    // Sends a fence datagram to every fake node and waits for it, so that everything
    // the canvas sent before has arrived; returns what each node got before the fence
    // since the last call.
    QList<QStringList> drain();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    // Decoders 127.0.38.2 and .3, audio node .4, the selected card's own address .5.
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    QVector<int> m_seen;
    QList<MirrorCall> m_mirror;
};

void TestScreenCommands::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    GlobalData::instance()->setInterfaceProvider(fakeCardProvider({fakeCard("eth0", addr(5), addr(255))}));
    for (int host : {2, 3, 4, 5}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_nodes.size()), 0);
}

void TestScreenCommands::cleanupTestCase()
{
    m_nodes.clear();
    GlobalData::instance()->setInterfaceProvider({});
    m_env.reset();
}

void TestScreenCommands::init()
{
    m_db.reset(new FreshDb);
    SysConfigInfo streamIp;
    std::memset(&streamIp, 0, sizeof streamIp);
    std::strcpy(streamIp.name, "sys_setting");
    std::strcpy(streamIp.key, "stream_ip");
    std::strcpy(streamIp.value, "127.0.0.9");
    QCOMPARE(SQLiteDB::SysConfigTable().insertOne(streamIp), 0);
    UIData::instance()->loadSysSettings();
    UIData::instance()->setVlanMode(0);
    GlobalData::instance()->setSelectedLocalIp(QString());
    m_mirror.clear();
    Screen::setMirrorSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        m_mirror.append({WallCommands::wireText(obj), wallId, wallType, outputIp});
        return true;
    });
    drain();
}

void TestScreenCommands::cleanup()
{
    Screen::setMirrorSender({});
    UIData::instance()->setVlanMode(0);
    GlobalData::instance()->setSelectedLocalIp(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

void TestScreenCommands::loadWall(Screen &screen, int rows, int cols, const QStringList &cellIps)
{
    const WallData wall = wallRecord(rows, cols);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    for (int i = 0; i < cellIps.size(); ++i) {
        if (!cellIps[i].isEmpty())
            QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, cellIps[i].toLatin1().constData(), i / cols, i % cols),
                     0);
    }
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, addr(4).toLatin1().constData());
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    screen.setWallInfo(wall);
    screen.buildCells();
}

UnitWindow *TestScreenCommands::addWindow(Screen &screen, int id, QRect rect, int stream)
{
    auto *window = new UnitWindow(id, QStringLiteral("win %1").arg(id), &screen);
    window->wallRect = rect;
    window->sourceInfo = source("src-1", stream);
    screen.windows.append(qMakePair(window, id + 1));
    return window;
}

QList<QStringList> TestScreenCommands::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return out;
}

void TestScreenCommands::switchWindowStream()
{
    Screen screen;
    loadWall(screen, 1, 2, {addr(2), addr(3)});
    UnitWindow *window = addWindow(screen, 4, QRect(0, 0, 960, 540), 0);
    WindowInfo row = windowInfo(4, kWallId, 1);
    row.stream_type = 0;
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);

    QVERIFY(screen.switchWindowStream(window, 1));
    const QString wire = q("{'cmd':'switchvideo','id':4,'stream':1}");
    QCOMPARE(drain(), (QList<QStringList>{{wire}, {wire}, {}, {}}));
    QCOMPARE(m_mirror.size(), 1);
    QCOMPARE(m_mirror[0].text, wire.toUtf8());
    QCOMPARE(m_mirror[0].wallId, kWallId);
    QCOMPARE(m_mirror[0].wallType, 1);
    QCOMPARE(m_mirror[0].outputIp, QString());
    QCOMPARE(window->sourceInfo.stream_type, 1);
    QCOMPARE(m_db->mainRows("SELECT stream_type FROM dp_wall_window WHERE id = 4"), QStringList{"1"});
}

void TestScreenCommands::switchToTheCurrentStreamDoesNothing()
{
    Screen screen;
    loadWall(screen, 1, 2, {addr(2), addr(3)});
    UnitWindow *window = addWindow(screen, 4, QRect(0, 0, 960, 540), 1);
    WindowInfo row = windowInfo(4, kWallId, 1);
    row.stream_type = 0; // differs from the window's flag: a write would show
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);

    QVERIFY(screen.switchWindowStream(window, 1));
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}}));
    QVERIFY(m_mirror.isEmpty());
    QCOMPARE(m_db->mainRows("SELECT stream_type FROM dp_wall_window WHERE id = 4"), QStringList{"0"});
}

void TestScreenCommands::destinations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("wall");   // what each decoder gets; empty: nothing
    QTest::addColumn<QString>("audio");  // what the audio node gets
    QTest::addColumn<QString>("mirror"); // what the mirror sender gets

    QTest::newRow("callscene") << "callscene" << q("{'cmd':'callscene','id':7,'type':1}")
                               << q("{'cmd':'callscene','id':7,'type':2}") << q("{'cmd':'callscene','id':7}");
    QTest::newRow("deletescene") << "deletescene" << q("{'cmd':'deletescene','id':7,'type':1}")
                                 << q("{'cmd':'deletescene','id':7,'type':2}") << q("{'cmd':'deletescene','id':7}");
    QTest::newRow("clearscenes") << "clearscenes" << q("{'cmd':'clearscenes','type':0}")
                                 << q("{'cmd':'clearscenes','type':2}") << "";
    QTest::newRow("adjustaudio") << "adjustaudio" << ""
                                 << q("{'cmd':'adjustaudio','id':0,'type':0,'url':'','vol':50}")
                                 << q("{'cmd':'adjustaudio','id':0,'type':0,'url':'','vol':50}");
    QTest::newRow("closeaudio without window") << "closeaudio" << "" << q("{'cmd':'closeaudio','url':'rtsp://a/b'}")
                                               << q("{'cmd':'closeaudio','id':-1,'url':'rtsp://a/b'}");
    QTest::newRow("check without rows") << "check" << q("{'cmd':'check'}") << "" << "";
    const QString change = q("{'cmd':'changewindow','height':1080,'id':2,'width':1920,'x':0,'y':0}");
    QTest::newRow("changewindow") << "changewindow" << change << "" << change;
    QTest::newRow("closewindow") << "closewindow" << q("{'cmd':'closewindow','id':2}") << ""
                                 << q("{'cmd':'closewindow','id':2}");
    QTest::newRow("top") << "top" << q("{'cmd':'top','id':2}") << "" << "";
    QTest::newRow("bottom") << "bottom" << q("{'cmd':'bottom','id':2}") << "" << "";
    QTest::newRow("savescene with its stored name")
        << "savescene" << q("{'cmd':'savescene','id':4,'name':'Day','type':1}") << q("{'cmd':'savescene','id':4,'type':2}")
        << q("{'cmd':'savescene','id':4,'name':'Day'}");
    QTest::newRow("savescene of a scene not stored: no name")
        << "savescene 5" << q("{'cmd':'savescene','id':5,'name':'','type':1}") << q("{'cmd':'savescene','id':5,'type':2}")
        << q("{'cmd':'savescene','id':5,'name':''}");
    const QString sync = q("{'cmd':'syncscene','id':4,'name':'Day','wall_id':3}");
    QTest::newRow("syncscene") << "syncscene" << sync << sync << sync;
    const QString video = q("{'b_server':1,'cmd':'syncscenevideo','devid':30,'height':540,'id':1,'ip':'127.0.0.9',"
                            "'level':1,'port':9705,'protocol':6,'sceneid':4,'source_type':2,'stream':1,"
                            "'suburl':'rtsp://10.0.0.5/sub','type':1,'url':'rtsp://user:secret@10.0.0.5/main',"
                            "'width':960,'x':10,'y':20}");
    QTest::newRow("syncscenevideo, relayed") << "syncscenevideo" << video << "" << video;
    QTest::newRow("syncsceneaudio, inactive row")
        << "syncsceneaudio" << "" << q("{'cmd':'deletescene','sceneid':4,'type':2}")
        << q("{'b_server':1,'cmd':'syncsceneaudio','id':4,'ip':'10.0.0.8','protocol':6,'sceneid':4,'status':0,"
             "'type':3,'url':'rtsp://user:secret@10.0.0.4/main','vol':35}");
    QTest::newRow("clearscenes mirrored") << "mirror clearscenes" << "" << "" << q("{'cmd':'clearscenes'}");
    QTest::newRow("syncscenefinish") << "syncscenefinish" << "" << "" << q("{'cmd':'syncscenefinish'}");
    QTest::newRow("clearosdlabel") << "clearosdlabel" << q("{'cmd':'clearosdlabel','type':0}") << "" << "";
    QTest::newRow("setosdlabel, scaled to the wall")
        << "setosdlabel" << q("{'cmd':'setosdlabel','data':[{'bcolor':'0xff010101','fcolor':'0xff000000',"
                              "'fontsize':0,'height':0,'id':0,'status':1,'text':'Hall','type':0,'width':0,"
                              "'x':1920,'y':540}]}")
        << "" << "";
    QTest::newRow("setosdlabel without marks") << "setosdlabel none" << "" << "" << "";
    QTest::newRow("check with rows")
        << "check rows" << q("{'cmd':'check','ids':[{'h':540,'id':1,'w':960,'x':10,'y':20},"
                             "{'h':540,'id':2,'w':960,'x':10,'y':20}]}")
        << "" << "";
}

void TestScreenCommands::destinations()
{
    QFETCH(QString, op);
    QFETCH(QString, wall);
    QFETCH(QString, audio);
    QFETCH(QString, mirror);
    Screen screen;
    loadWall(screen, 1, 2, {addr(2), addr(3)});
    screen.streamProtocol = 6;
    QCOMPARE(SQLiteDB::WallSceneTable().Create_Scene(kWallId, 4, "Day", 0), 0);

    if (op == "callscene")
        screen.sendCallScene(7);
    else if (op == "deletescene")
        screen.sendDeleteScene(7);
    else if (op == "clearscenes")
        screen.sendClearScenes();
    else if (op == "adjustaudio")
        screen.sendAdjustAudio(50, "", 0, 0);
    else if (op == "closeaudio")
        screen.sendCloseAudio("rtsp://a/b", -1);
    else if (op == "check")
        screen.sendCheck({});
    else if (op == "changewindow")
        screen.sendChangeWindow(2, QRect(0, 0, 1920, 1080));
    else if (op == "closewindow")
        screen.sendCloseWindow(2);
    else if (op == "top" || op == "bottom")
        screen.sendTopBottom(2, op == "top");
    else if (op == "savescene")
        screen.sendSaveScene(4);
    else if (op == "savescene 5")
        screen.sendSaveScene(5);
    else if (op == "syncscene")
        screen.sendSyncScene(4, "Day");
    else if (op == "syncscenevideo") {
        SceneWindowInfo row = windowInfo<SceneWindowInfo>(1, kWallId, 1);
        row.scene_id = 4;
        screen.sendSyncSceneVideo(row);
    } else if (op == "syncsceneaudio") {
        AudioStateInfo row = audioStateInfo(kWallId, 4);
        row.status = 0;
        screen.sendSyncSceneAudio(row);
    } else if (op == "mirror clearscenes")
        screen.sendMirrorClearScenes();
    else if (op == "syncscenefinish")
        screen.sendSyncSceneFinish();
    else if (op == "clearosdlabel")
        screen.sendClearOsdLabel();
    else if (op == "setosdlabel" || op == "setosdlabel none") {
        MarkInfo mark;
        std::memset(&mark, 0, sizeof mark);
        std::strcpy(mark.text, "Hall");
        mark.x = 960;
        mark.y = 540;
        std::strcpy(mark.fcolor, "#ff000000");
        std::strcpy(mark.bcolor, "#ff000000");
        // The 3840 x 1080 wall, from a 1920 x 1080 reference.
        screen.sendSetOsdLabel(op == "setosdlabel" ? QVector<MarkInfo>{mark} : QVector<MarkInfo>{}, 1920, 1080);
    } else if (op == "check rows")
        screen.sendCheck({windowInfo(1, kWallId, 1), windowInfo(2, kWallId, 2)});
    else
        QFAIL("unknown operation");

    // A command that reads its stored part first (the name of a saved scene) goes out once
    // the database thread has read it.
    settleDatabaseWrites();
    const QStringList wallGot = wall.isEmpty() ? QStringList() : QStringList{wall};
    const QStringList audioGot = audio.isEmpty() ? QStringList() : QStringList{audio};
    QCOMPARE(drain(), (QList<QStringList>{wallGot, wallGot, audioGot, {}}));
    QStringList mirrored;
    for (const MirrorCall &call : qAsConst(m_mirror)) {
        mirrored << QString::fromUtf8(call.text);
        QCOMPARE(call.wallId, kWallId);
        QCOMPARE(call.wallType, 1);
    }
    QCOMPARE(mirrored, mirror.isEmpty() ? QStringList() : QStringList{mirror});
}

// Two cells on one node and a cell without a node; vlan_mode 1 sends from the card.
void TestScreenCommands::repeatedNodeEmptyCellAndSelectedCard()
{
    UIData::instance()->setVlanMode(1);
    GlobalData::instance()->setSelectedLocalIp(addr(5));
    Screen screen;
    loadWall(screen, 2, 2, {addr(2), addr(2), "", addr(3)});

    screen.sendCallScene(7);
    const QString wall = q("{'cmd':'callscene','id':7,'type':1}");
    const QString audio = q("{'cmd':'callscene','id':7,'type':2}");
    const QList<FakeDatagram> before2 = m_nodes[0]->commands();
    QCOMPARE(drain(), (QList<QStringList>{{wall, wall}, {wall}, {audio}, {}}));
    const QList<FakeDatagram> after2 = m_nodes[0]->commands();
    for (int i = before2.size(); i < after2.size() - 1; ++i)
        QCOMPARE(after2[i].source, addr(5));
    const QList<FakeDatagram> audioGot = m_nodes[2]->commands();
    QCOMPARE(audioGot[audioGot.size() - 2].source, addr(5));

    // Each command uses one socket: the two copies to one node come from one port.
    QCOMPARE(after2[after2.size() - 3].port, after2[after2.size() - 2].port);
}

void TestScreenCommands::clearWindows()
{
    Screen screen;
    loadWall(screen, 1, 2, {addr(2), addr(3)});
    QPointer<UnitWindow> first = addWindow(screen, 0, QRect(0, 0, 960, 540), 0);
    QPointer<UnitWindow> second = addWindow(screen, 1, QRect(1920, 0, 960, 540), 1);
    int heard = 0;
    connect(first, &UnitWindow::signalClose, &screen, [&heard] { ++heard; });
    connect(first, &UnitWindow::windowRectChange, &screen, [&heard] { ++heard; });
    for (int id : {0, 1}) {
        const WindowInfo row = windowInfo(id, kWallId, id + 1);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }
    WallData other = wallRecord(1, 1);
    other.id = kWallId + 1;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&other), 0);
    const WindowInfo otherRow = windowInfo(0, kWallId + 1, 1);
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&otherRow), 0);
    AudioStateInfo audio = audioStateInfo(kWallId);
    QCOMPARE(SQLiteDB::WallAudioStateTable().updateOne(&audio), 0);
    const QString audioQuery = QStringLiteral("SELECT %1 FROM dp_wall_audiostate WHERE wall_id = %2")
                                   .arg(QString::fromLatin1(audioRowText()))
                                   .arg(kWallId);
    const QStringList audioBefore = m_db->mainRows(audioQuery);
    screen.addWindowLoad(&first->sourceInfo, 0, first->wallRect);
    screen.addWindowLoad(&second->sourceInfo, 1, second->wallRect);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(62208000));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(6912000));

    emit first->signalClose();
    QCOMPARE(heard, 1);

    screen.clearWindows();
    // The widgets go with a later event loop turn, and no longer talk to the canvas.
    QVERIFY(!first.isNull());
    emit first->signalClose();
    emit first->windowRectChange(1);
    QCOMPARE(heard, 1);
    const QString wire = q("{'cmd':'clearwindows'}");
    QCOMPARE(drain(), (QList<QStringList>{{wire}, {wire}, {}, {}}));
    QCOMPARE(m_mirror.size(), 1);
    QCOMPARE(m_mirror[0].text, wire.toUtf8());
    QVERIFY(screen.windows.isEmpty());
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(0));
    QCOMPARE(m_db->mainRows("SELECT wall_id || ':' || id FROM dp_wall_window ORDER BY wall_id, id"),
             QStringList{"4:0"});
    QCOMPARE(m_db->mainRows(audioQuery), audioBefore);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
}

void TestScreenCommands::closeWallAudio()
{
    Screen screen;
    loadWall(screen, 1, 2, {addr(2), addr(3)});
    AudioStateInfo audio = audioStateInfo(kWallId, 0, "");
    QCOMPARE(SQLiteDB::WallAudioStateTable().updateOne(&audio), 0);
    screen.audioState = audio;
    QSignalSpy reported(&screen, &WallWidget::signalGetAudioData);

    screen.closeWallAudio();
    const QString wire = q("{'cmd':'closeaudio','id':4,'url':'rtsp://user:secret@10.0.0.4/main'}");
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {wire}, {}}));
    QCOMPARE(m_mirror.size(), 1);
    QCOMPARE(m_mirror[0].text, wire.toUtf8());

    // Window -1, status 0, source emptied; volume, mute, delay and protocol kept.
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT %1 FROM dp_wall_audiostate WHERE wall_id = %2")
                                .arg(QString::fromLatin1(audioRowText()))
                                .arg(kWallId)),
             QStringList{"3||-1|35|1|120|0|||2|0|"});
    QCOMPARE(screen.audioState.win_id, -1);
    QCOMPARE(screen.audioState.source_type, 0);
    QCOMPARE(screen.audioState.volume, 35);
    QCOMPARE(screen.audioState.mute, 1);
    QCOMPARE(screen.audioState.delay, 120);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0], (QVariantList{1, kWallId, 0, 1, 35, QString()}));
}

// The default mirror: the node datagrams go first and never carry "wallid" or
// "walltype"; the management node's copy does.
void TestScreenCommands::mirrorThroughTheManagementNode()
{
    Screen::setMirrorSender({});
    FakeManagementNode management(addr(9));
    SyncTcpJsonDataProcManager::instance()->addManagerIp(addr(9));
    SyncTcpJsonDataProcManager::instance()->start(0);

    Screen screen;
    loadWall(screen, 1, 2, {addr(2), addr(3)});
    UnitWindow *window = addWindow(screen, 4, QRect(0, 0, 960, 540), 0);
    QVERIFY(screen.switchWindowStream(window, 1));
    const QString wire = q("{'cmd':'switchvideo','id':4,'stream':1}");
    QCOMPARE(drain(), (QList<QStringList>{{wire}, {wire}, {}, {}}));
    QVERIFY(management.waitForFrames(1));
    const QByteArray framed = q("{'cmd':'switchvideo','id':4,'stream':1,'wallid':3,'walltype':1}").toUtf8();
    QCOMPARE(management.frames().first().body, framed);

    screen.sendChangeWindow(2, QRect(0, 0, 1920, 1080));
    const QString change = q("{'cmd':'changewindow','height':1080,'id':2,'width':1920,'x':0,'y':0}");
    QCOMPARE(drain(), (QList<QStringList>{{change}, {change}, {}, {}}));
    QVERIFY(management.waitForFrames(2));
    QCOMPARE(management.frames().at(1).command(), quint32(0x6300));
    QCOMPARE(management.frames().at(1).body,
             q("{'cmd':'changewindow','height':1080,'id':2,'wallid':3,'walltype':1,'width':1920,'x':0,'y':0}").toUtf8());
}

VELSTRO_ISOLATED_TEST_MAIN(TestScreenCommands, QApplication)
#include "tst_screencommands.moc"
