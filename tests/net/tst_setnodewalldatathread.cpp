// The replay of walls and matrices to their nodes ("一键配置"): the commands each node
// receives on UDP 6004 (sinks stamped by the system, so the order across nodes shows)
// and the background pictures on TCP 9720 (fake nodes), all on 127.0.123.x.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixoutputtable.h"
#include "db/matrixscenetable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "db/sysconfigtable.h"
#include "db/wallaudiostatetable.h"
#include "db/wallnodetable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "net/filetcpthread.h"
#include "net/replaycommands.h"
#include "net/setnodewalldatathread.h"

#include "dbtestutil.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "lyingpicture.h"
#include "residentsize.h"
#include "netns.h"
#include "testenv.h"
#include "threadcount.h"
#include "timedudpsink.h"
#include "wallrows.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScopeGuard>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::Replay;
const quint16 kCommandPort = 6004;
const quint16 kPicturePort = 9720;
const QByteArray kFlushMark("flush");
const char kStreamIp[] = "10.20.30.40";

QString nodeIp(int host)
{
    return FakeNode::address(kBlock, host);
}

// One command as a node received it.
struct Received
{
    int host = 0;
    QJsonObject json;
    qint64 ns = 0;
};

// A UDP 6004 sink per node address, stamped by the system on arrival.
class CommandSinks
{
public:
    bool listen(std::initializer_list<int> hosts)
    {
        for (int host : hosts) {
            auto sink = std::make_unique<TimedUdpSink>();
            if (!sink->listen(nodeIp(host), kCommandPort))
                return false;
            m_sinks[host] = std::move(sink);
        }
        return true;
    }

    // Sends a mark to every sink and waits until each has read it: whatever the replay
    // sent before has been read by then.
    bool flush()
    {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress(nodeIp(1)), 0))
            return false;
        for (const auto &entry : m_sinks)
            socket.writeDatagram(kFlushMark, QHostAddress(nodeIp(entry.first)), kCommandPort);
        return QTest::qWaitFor(
            [this] {
                return std::all_of(m_sinks.begin(), m_sinks.end(), [](const auto &entry) {
                    const auto arrivals = entry.second->arrivals();
                    return !arrivals.isEmpty() && arrivals.last().bytes == kFlushMark;
                });
            },
            5000);
    }

    // Every command of every node by arrival.
    QList<Received> all() const
    {
        QList<Received> out;
        for (const auto &entry : m_sinks) {
            for (const TimedUdpSink::Arrival &a : entry.second->arrivals()) {
                if (a.bytes == kFlushMark)
                    continue;
                out.append({entry.first, QJsonDocument::fromJson(a.bytes).object(), a.ns});
            }
        }
        std::stable_sort(out.begin(), out.end(), [](const Received &a, const Received &b) { return a.ns < b.ns; });
        return out;
    }
    QList<QJsonObject> commands(int host) const
    {
        QList<QJsonObject> out;
        for (const Received &r : all()) {
            if (r.host == host)
                out.append(r.json);
        }
        return out;
    }
    QStringList names(int host) const
    {
        QStringList out;
        for (const QJsonObject &c : commands(host))
            out.append(c.value("cmd").toString());
        return out;
    }
    // The first command of that name the node received.
    QJsonObject first(int host, const QString &name) const
    {
        for (const QJsonObject &c : commands(host)) {
            if (c.value("cmd").toString() == name)
                return c;
        }
        return QJsonObject();
    }

private:
    std::map<int, std::unique_ptr<TimedUdpSink>> m_sinks;
};

// A 4 x 4 grid of coloured blocks: block (row r, column c) is rgb(30 + 60c, 30 + 60r, 128).
QImage blockPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            painter.fillRect(QRect(QPoint(c * width / 4, r * height / 4), QPoint((c + 1) * width / 4 - 1, (r + 1) * height / 4 - 1)),
                             QColor(30 + 60 * c, 30 + 60 * r, 128));
    }
    return image;
}

bool near(const QColor &seen, int r, int g, int b)
{
    const int tolerance = 24;
    return qAbs(seen.red() - r) <= tolerance && qAbs(seen.green() - g) <= tolerance && qAbs(seen.blue() - b) <= tolerance;
}

QString colorText(const QColor &c)
{
    return QString("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Fake nodes that take pictures on TCP 9720, one per host.
class PictureNodes
{
public:
    bool listen(std::initializer_list<int> hosts)
    {
        for (int host : hosts) {
            auto node = std::make_unique<FakeNode>(nodeIp(host));
            if (!node->listenTcp(kPicturePort))
                return false;
            m_nodes[host] = std::move(node);
        }
        return true;
    }
    int connections(int host) const { return m_nodes.at(host)->tcpConnections(kPicturePort).size(); }
    // The files the node received, once its one upload connection has been closed.
    QList<FakeFileFrame> files(int host) const
    {
        const FakeNode &node = *m_nodes.at(host);
        QList<FakeFileFrame> files;
        if (!node.waitTcpClosed(kPicturePort, 1))
            return files;
        for (const FakeTcpConnection &c : node.tcpConnections(kPicturePort))
            files += FakeNode::decodeFiles(c.bytes);
        return files;
    }
    // The one picture the node received, decoded; null when it got none or more.
    QImage picture(int host) const
    {
        const QList<FakeFileFrame> received = files(host);
        return received.size() == 1 ? QImage::fromData(received.at(0).content, "JPG") : QImage();
    }

private:
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;
};

WallData wallData(int id, int rows, int cols, int unitw, int unith, int ledw, int ledh)
{
    WallData wall;
    std::memset(&wall, 0, sizeof wall);
    wall.id = id;
    std::strcpy(wall.name, "wall");
    wall.screen_type = 2;
    wall.rows = rows;
    wall.cols = cols;
    wall.unitw = unitw;
    wall.unith = unith;
    wall.hz = 50;
    wall.ledw = ledw;
    wall.ledh = ledh;
    wall.protocol = 3;
    return wall;
}

// Stores the wall with its background picture (when one is named) and binds the nodes
// to its cells in row-then-column order; 0 leaves a cell free.
bool storeWall(const WallData &wall, std::initializer_list<int> hosts, const char *picPath = nullptr)
{
    if (SQLiteDB::WallTable().insertOne(&wall) != 0)
        return false;
    if (picPath && SQLiteDB::WallTable().updatePic(wall.id, picPath, "") != 0)
        return false;
    auto host = hosts.begin();
    for (int r = 0; r < wall.rows; ++r) {
        for (int c = 0; c < wall.cols && host != hosts.end(); ++c, ++host) {
            if (*host && SQLiteDB::WallNodeTable().addWallNode(wall.id, nodeIp(*host).toLatin1().constData(), r, c))
                return false;
        }
    }
    return true;
}

bool addAudioNode(int wallId, int host)
{
    WallAudioNode node;
    std::memset(&node, 0, sizeof node);
    node.wall_id = wallId;
    std::strcpy(node.ip, nodeIp(host).toLatin1().constData());
    return SQLiteDB::WallAudioNodeTable().insertOne(&node) == 0;
}

// A decoder node of width x height at hz, bound as an output of the matrix with protocol.
bool addMatrixOutput(int matrixId, int host, int protocol, int width = 1920, int height = 1080, int hz = 60)
{
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, nodeIp(host).toLatin1().constData());
    node.id = host;
    node.width = width;
    node.height = height;
    node.hz = hz;
    if (SQLiteDB::OutputTable().insertNode(node))
        return false;
    MatrixOutputInfo output;
    std::memset(&output, 0, sizeof output);
    output.wall_id = matrixId;
    std::strcpy(output.ip, node.ip);
    output.protocol = protocol;
    output.sort = host;
    return SQLiteDB::MatrixOutputTable().bindOne(output) == 0;
}

// An output of the matrix with its background picture.
bool addPictureOutput(int matrixId, int host, const std::string &picPath)
{
    return addMatrixOutput(matrixId, host, 4)
           && SQLiteDB::MatrixOutputTable().updatePic(matrixId, nodeIp(host).toStdString(), picPath, "c.jpg") == 0;
}

// The replay as the settings page holds it: finish() reaches the page's slot queued.
struct SettingsPage
{
    SetNodeWallDataThread replay;
    QObject page;
    int finishes = 0;

    SettingsPage()
    {
        QObject::connect(&replay, &SetNodeWallDataThread::finish, &page, [this] { ++finishes; },
                         Qt::QueuedConnection);
    }

    // Presses the button and waits for the run's end: finish() on this thread, the
    // replay's thread and every upload worker gone, every report delivered.
    bool run()
    {
        const int threads = processThreadCount();
        const int before = finishes;
        replay.StartThread();
        return settle(threads, before);
    }
    bool settle(int threads, int finishesBefore)
    {
        if (!QTest::qWaitFor([&] { return finishes > finishesBefore; }, 20000))
            return false;
        if (!QTest::qWaitFor([&] { return replay.isFinished() && processThreadCount() <= threads; }, 10000))
            return false;
        // The workers' last reports were posted before their threads ended.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

class TestSetNodeWallDataThread : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env{false}; // HOME and the working folder in temp folders
    std::unique_ptr<FreshDb> m_db;
    QString m_picDir;

    QString picPath(const QString &name) const { return m_picDir + '/' + name; }
    bool savePicture(const QString &name, const QImage &image) const { return image.save(picPath(name), "JPG", 95); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        const FreshDb settingsDb; // UIData reads and stores its settings on creation
        m_picDir = GlobalData::instance()->userDir();
        QVERIFY(m_picDir.startsWith(m_env.homeDir()));
        QVERIFY(QDir().mkpath(m_picDir + "/bk"));
        QVERIFY(QDir().mkpath(m_picDir + "/pics"));
        UIData::instance()->setVlanMode(0);
    }
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        SysConfigInfo row;
        std::memset(&row, 0, sizeof row);
        std::strcpy(row.name, "sys_setting");
        std::strcpy(row.key, "stream_ip");
        std::strcpy(row.value, kStreamIp);
        QCOMPARE(SQLiteDB::SysConfigTable().insertOne(row), 0);
        UIData::instance()->loadSysSettings();
        QCOMPARE(UIData::instance()->getStreamIp(), QString(kStreamIp));
    }
    void cleanup()
    {
        QVERIFY(dbMutexFree());
        m_db.reset();
        QDir(m_picDir + "/bk").removeRecursively();
        QVERIFY(QDir().mkpath(m_picDir + "/bk"));
    }

    void multicastAddress_data()
    {
        QTest::addColumn<int>("wallId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wall 5") << 5 << "239.1.1.5";
        QTest::newRow("wall 300") << 300 << "239.1.2.44";
        QTest::newRow("wall 255") << 255 << "239.1.1.255";
        QTest::newRow("wall 256") << 256 << "239.1.2.0";
    }
    void multicastAddress()
    {
        QFETCH(int, wallId);
        QFETCH(QString, expected);
        QCOMPARE(ReplayCommands::wallMulticastAddress(wallId), expected);
    }

    void matrixSequence()
    {
        QCOMPARE(addMatrix(4, {}), 0);
        QVERIFY(addMatrixOutput(4, 2, 6, 3840, 2160, 30));
        CommandSinks sinks;
        QVERIFY(sinks.listen({2}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());
        QCOMPARE(sinks.names(2), QStringList({"newmatrix", "setprotocol", "setvoattr", "setkeylock", "clearscene",
                                              "closeaudio"}));
        const QList<QJsonObject> c = sinks.commands(2);
        QCOMPARE(c.at(1), QJsonObject({{"cmd", "setprotocol"}, {"protocol", 6}}));
        QCOMPARE(c.at(2),
                 QJsonObject({{"cmd", "setvoattr"}, {"chn", 0}, {"width", 3840}, {"height", 2160}, {"hz", 30}}));
        QCOMPARE(c.at(3), QJsonObject({{"cmd", "setkeylock"}, {"lock", 1}}));
        QCOMPARE(c.at(5), QJsonObject({{"cmd", "closeaudio"}}));
        // No picture to send: finish() came from the end of the run, once.
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(log.count("SetNodeWallDataThread finished"), 1);
        QCOMPARE(log.count("SetNodeWallDataThread::onSendFileFinish"), 0);
    }

    // Two matrices, one with a scene of a window and an open audio row; the other's
    // output keeps its own protocol. Every output gets one clearscene, before the scene.
    void matrixScenesWindowsAudio()
    {
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addMatrixOutput(1, 2, 4));
        QCOMPARE(addMatrix(2, {}), 0);
        QVERIFY(addMatrixOutput(2, 3, 5));
        WindowInfo window = windowInfo(7, 1, 1);
        std::strcpy(window.ip, nodeIp(2).toLatin1().constData());
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&window), 0);
        AudioStateInfo audio = audioStateInfo(1, 0, nodeIp(2).toLatin1().constData());
        audio.win_id = -1;
        audio.b_server = 0;
        QCOMPARE(SQLiteDB::MatrixAudioStateTable().updateStatus(audio), 0);
        QCOMPARE(SQLiteDB::MatrixSceneTable().Create_Scene(1, 11, "first", 1), 0);
        QCOMPARE(SQLiteDB::MatrixSceneTable().Create_Scene(1, 12, "second", 0), 0);

        CommandSinks sinks;
        QVERIFY(sinks.listen({2, 3}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());
        QCOMPARE(sinks.names(2), QStringList({"newmatrix", "setprotocol", "setvoattr", "setkeylock", "clearscene",
                                              "syncscene", "syncscenevideo", "syncsceneaudio", "syncscene",
                                              "syncscenevideo", "openwindow", "openaudio"}));
        QCOMPARE(sinks.names(3), QStringList({"newmatrix", "setprotocol", "setvoattr", "setkeylock", "clearscene",
                                              "closeaudio"}));
        const QList<QJsonObject> c = sinks.commands(2);
        QCOMPARE(c.at(5), QJsonObject({{"cmd", "syncscene"}, {"id", 11}, {"name", "first"}}));
        QCOMPARE(c.at(6), QJsonObject({{"cmd", "syncscenevideo"},
                                       {"id", 7},
                                       {"sceneid", 11},
                                       {"x", 10},
                                       {"y", 20},
                                       {"width", 960},
                                       {"height", 540},
                                       {"type", 2},
                                       {"url", "rtsp://user:secret@10.0.0.5/main"},
                                       {"suburl", "rtsp://10.0.0.5/sub"},
                                       {"stream", 1},
                                       {"protocol", 4}}));
        // No stored source_type: the saved audio carries 0; win_id -1 leaves "id" out.
        QCOMPARE(c.at(7), QJsonObject({{"cmd", "syncsceneaudio"},
                                       {"sceneid", 11},
                                       {"type", 0},
                                       {"vol", 100},
                                       {"url", "rtsp://user:secret@10.0.0.4/main"},
                                       {"protocol", 4}}));
        QCOMPARE(c.at(8), QJsonObject({{"cmd", "syncscene"}, {"id", 12}, {"name", "second"}}));
        QCOMPARE(c.at(11), QJsonObject({{"cmd", "openaudio"},
                                        {"source_type", 0},
                                        {"vol", 100},
                                        {"url", "rtsp://user:secret@10.0.0.4/main"},
                                        {"type", 0}}));
        QCOMPARE(sinks.first(3, "setprotocol").value("protocol").toInt(), 5);
        QCOMPARE(settings.finishes, 1);
    }

    void openWindowKeys_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<int>("bServer");
        QTest::addColumn<int>("type");
        QTest::newRow("encoder channel") << 1 << 0 << 0;
        QTest::newRow("stream server source") << 5 << 0 << 2;
        QTest::newRow("camera, as stored") << 3 << 0 << 3;
        QTest::newRow("relayed") << 3 << 1 << 1;
        QTest::newRow("relayed stream server source") << 5 << 1 << 1;
    }
    void openWindowKeys()
    {
        QFETCH(int, sourceType);
        QFETCH(int, bServer);
        QFETCH(int, type);
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addMatrixOutput(1, 2, 4));
        WindowInfo window = windowInfo(3, 1, 1, "src-7");
        std::strcpy(window.ip, nodeIp(2).toLatin1().constData());
        window.source_type = sourceType;
        window.b_server = bServer;
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&window), 0);
        CommandSinks sinks;
        QVERIFY(sinks.listen({2}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());
        QJsonObject expected({{"cmd", "openwindow"},
                              {"id", 3},
                              {"x", 10},
                              {"y", 20},
                              {"width", 960},
                              {"height", 540},
                              {"devid", 30},
                              {"source_id", "src-7"},
                              {"url", "rtsp://user:secret@10.0.0.5/main"},
                              {"suburl", "rtsp://10.0.0.5/sub"},
                              {"stream", 1},
                              {"wintype", 0},
                              {"protocol", 4},
                              {"type", type}});
        if (bServer == 1) {
            expected.insert("port", 9705);
            expected.insert("ip", kStreamIp);
        }
        QCOMPARE(sinks.first(2, "openwindow"), expected);
    }

    void openAudioKeys_data()
    {
        QTest::addColumn<int>("bServer");
        QTest::addColumn<int>("winId");
        QTest::newRow("direct, of window 4") << 0 << 4;
        QTest::newRow("relayed, of no window") << 1 << -1;
    }
    // A wall's open audio goes to its audio nodes only.
    void openAudioKeys()
    {
        QFETCH(int, bServer);
        QFETCH(int, winId);
        QVERIFY(storeWall(wallData(2, 1, 1, 1920, 1080, 1920, 1080), {3}));
        QVERIFY(addAudioNode(2, 7));
        AudioStateInfo audio = audioStateInfo(2, 0, "");
        audio.b_server = bServer;
        audio.win_id = winId;
        QCOMPARE(SQLiteDB::WallAudioStateTable().updateStatus(&audio), 0);
        CommandSinks sinks;
        QVERIFY(sinks.listen({3, 7}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());
        QJsonObject expected(
            {{"cmd", "openaudio"}, {"source_type", 0}, {"vol", 100}, {"url", "rtsp://user:secret@10.0.0.4/main"}});
        if (winId >= 0)
            expected.insert("id", winId);
        expected.insert("type", bServer == 1 ? 1 : 0);
        if (bServer == 1) {
            expected.insert("port", 9705);
            expected.insert("ip", kStreamIp);
        }
        QCOMPARE(sinks.commands(7), QList<QJsonObject>({expected}));
        QVERIFY(!sinks.names(3).contains("openaudio"));
    }

    void wallSequence()
    {
        QVERIFY(storeWall(wallData(5, 2, 2, 1920, 1080, 3840, 2160), {3, 4, 5, 6}));
        QVERIFY(addAudioNode(5, 7));
        CommandSinks sinks;
        QVERIFY(sinks.listen({3, 4, 5, 6, 7}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());

        const QStringList decoder{"clearwindows", "closeaudio", "newwall", "setprotocol", "setstreamdelay",
                                  "setkeylock"};
        QStringList order;
        for (const Received &r : sinks.all())
            order.append(QString("%1:%2").arg(r.host).arg(r.json.value("cmd").toString()));
        QStringList expected;
        for (int host : {3, 4, 5, 6}) {
            for (const QString &name : decoder)
                expected.append(QString("%1:%2").arg(host).arg(name));
        }
        expected.append("7:closeaudio");
        QCOMPARE(order, expected);

        QCOMPARE(sinks.first(3, "setprotocol").value("protocol").toInt(), 3);
        QCOMPARE(sinks.first(3, "setstreamdelay"), QJsonObject({{"cmd", "setstreamdelay"}, {"streamdelay", 80000}}));
        QCOMPARE(sinks.first(6, "setkeylock"), QJsonObject({{"cmd", "setkeylock"}, {"lock", 1}}));
        const QJsonArray allres = QJsonDocument::fromJson(R"([
            {"col":0,"row":0,"width":1920,"height":1080}, {"col":1,"row":0,"width":1920,"height":1080},
            {"col":0,"row":1,"width":1920,"height":1080}, {"col":1,"row":1,"width":1920,"height":1080}])")
                                      .array();
        QCOMPARE(sinks.first(5, "newwall"), QJsonObject({{"cmd", "newwall"},
                                                          {"id", 5},
                                                          {"row", 1},
                                                          {"col", 0},
                                                          {"type", 2},
                                                          {"rows", 2},
                                                          {"cols", 2},
                                                          {"ledw", 3840},
                                                          {"ledh", 2160},
                                                          {"allres", allres},
                                                          {"timing", 0},
                                                          {"w", 1920},
                                                          {"h", 1080},
                                                          {"hz", 60},
                                                          {"multiport", 1100},
                                                          {"multiaddr", "239.1.1.5"}}));
        QCOMPARE(settings.finishes, 1);
    }

    void newWallTiming_data()
    {
        QTest::addColumn<int>("wallId");
        QTest::addColumn<int>("timing");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("hz");
        QTest::addColumn<QString>("multiaddr");
        // The cell at (1, 1) is what remains of 2880 x 1620: 960 x 540.
        QTest::newRow("timing 0, wall 5") << 5 << 0 << 1920 << 1080 << 60 << "239.1.1.5";
        QTest::newRow("timing 1, wall 300") << 300 << 1 << 960 << 540 << 50 << "239.1.2.44";
        QTest::newRow("timing 2, wall 5") << 5 << 2 << 960 << 540 << 50 << "239.1.1.5";
    }
    void newWallTiming()
    {
        QFETCH(int, wallId);
        QFETCH(int, timing);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, hz);
        QFETCH(QString, multiaddr);
        WallData wall = wallData(wallId, 2, 2, 1920, 1080, 2880, 1620);
        wall.timing = timing;
        QVERIFY(storeWall(wall, {0, 0, 0, 6}));
        CommandSinks sinks;
        QVERIFY(sinks.listen({6}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());
        const QJsonObject newWall = sinks.first(6, "newwall");
        QCOMPARE(newWall.value("timing").toInt(), timing);
        QCOMPARE(newWall.value("w").toInt(), w);
        QCOMPARE(newWall.value("h").toInt(), h);
        QCOMPARE(newWall.value("hz").toInt(), hz);
        QCOMPARE(newWall.value("multiaddr").toString(), multiaddr);
        QCOMPARE(newWall.value("id").toInt(), wallId);
    }

    // Three scenes on a wall of two decoders and one audio node: every decoder gets
    // clearscene right before each scene's syncscene; the saved audio rows (status 0)
    // go to the audio node as deletescene.
    void wallScenes()
    {
        QVERIFY(storeWall(wallData(8, 1, 2, 1920, 1080, 3840, 1080), {3, 4}));
        QVERIFY(addAudioNode(8, 7));
        const WindowInfo window = windowInfo(1, 8, 1);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&window), 0);
        QCOMPARE(SQLiteDB::WallSceneTable().Create_Scene(8, 1, "one", 1), 0);
        QCOMPARE(SQLiteDB::WallSceneTable().Create_Scene(8, 2, "two", 1), 0);
        QCOMPARE(SQLiteDB::WallSceneTable().Create_Scene(8, 3, "three", 0), 0);
        CommandSinks sinks;
        QVERIFY(sinks.listen({3, 4, 7}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());

        const QStringList sceneSteps{"clearscene", "syncscene", "syncscenevideo"};
        const QStringList decoder = QStringList{"clearwindows", "closeaudio", "newwall", "setprotocol",
                                                "setstreamdelay", "setkeylock"}
                                    + sceneSteps + sceneSteps + sceneSteps + QStringList{"openwindow"};
        QCOMPARE(sinks.names(3), decoder);
        QCOMPARE(sinks.names(4), decoder);
        QCOMPARE(sinks.names(7), QStringList({"clearscene", "syncscene", "deletescene", "clearscene", "syncscene",
                                              "deletescene", "clearscene", "syncscene", "closeaudio"}));
        QCOMPARE(sinks.commands(7).at(5), QJsonObject({{"cmd", "deletescene"}, {"sceneid", 2}, {"type", 2}}));

        // Per scene: both decoders and the audio node are cleared before any of them
        // gets the scene.
        QStringList order;
        for (const Received &r : sinks.all()) {
            const QString name = r.json.value("cmd").toString();
            if (name == "clearscene" || name == "syncscene")
                order.append(QString("%1:%2").arg(r.host).arg(name));
        }
        QStringList expected;
        for (int scene = 0; scene < 3; ++scene)
            expected << "3:clearscene" << "4:clearscene" << "7:clearscene" << "3:syncscene" << "4:syncscene"
                     << "7:syncscene";
        QCOMPARE(order, expected);
    }

    // Two windows on three decoders: window 1 reaches all three before window 2; the
    // free cell receives nothing yet stays in every allres.
    void windowsAcrossDecoders()
    {
        QVERIFY(storeWall(wallData(9, 2, 2, 1920, 1080, 3840, 2160), {3, 0, 5, 6}));
        WindowInfo first = windowInfo(1, 9, 1);
        WindowInfo second = windowInfo(2, 9, 2);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&second), 0);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&first), 0);
        CommandSinks sinks;
        QVERIFY(sinks.listen({3, 4, 5, 6}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(sinks.flush());

        QStringList order;
        for (const Received &r : sinks.all()) {
            if (r.json.value("cmd").toString() == "openwindow")
                order.append(QString("%1:%2").arg(r.host).arg(r.json.value("id").toInt()));
        }
        QCOMPARE(order, QStringList({"3:1", "5:1", "6:1", "3:2", "5:2", "6:2"}));
        QVERIFY(sinks.commands(4).isEmpty());
        for (int host : {3, 5, 6})
            QCOMPARE(sinks.first(host, "newwall").value("allres").toArray().size(), 4);
    }

    // A press while a run is going changes nothing; the next press after finish() runs again.
    void startDuringRun()
    {
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addMatrixOutput(1, 2, 4));
        CommandSinks sinks;
        QVERIFY(sinks.listen({2}));
        SettingsPage settings;
        const int threads = processThreadCount();
        {
            // The run waits for its first table call while the lock is held here.
            g_dbMutex.lock();
            auto release = qScopeGuard([] { g_dbMutex.unlock(); });
            settings.replay.StartThread();
            QVERIFY(QTest::qWaitFor([&] { return settings.replay.isRunning(); }, 5000));
            QVERIFY(settings.replay.StartThread());
        }
        QVERIFY(settings.settle(threads, 0));
        QCOMPARE(settings.finishes, 1);
        QVERIFY(sinks.flush());
        QCOMPARE(sinks.names(2).size(), 6);

        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 2);
        QVERIFY(sinks.flush());
        QCOMPARE(sinks.names(2).count("newmatrix"), 2);
        QCOMPARE(sinks.names(2).size(), 12);
    }

    // The run also goes on while its uploads have not all reported, after its thread
    // ended: a press then changes nothing either.
    void startWhileUploading()
    {
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(savePicture("pics/m.jpg", blockPicture(64, 32)));
        QVERIFY(addPictureOutput(1, 2, "pics/m.jpg"));
        CommandSinks sinks;
        QVERIFY(sinks.listen({2}));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2}));
        SettingsPage settings;
        const int threads = processThreadCount();
        settings.replay.StartThread();
        // No events handled meanwhile: the upload's report waits in this thread's queue.
        QVERIFY(settings.replay.wait(10000));
        QVERIFY(settings.replay.StartThread());
        QVERIFY(!settings.replay.isRunning());
        QVERIFY(settings.settle(threads, 0));
        QCOMPARE(settings.finishes, 1);
        QVERIFY(sinks.flush());
        QCOMPARE(sinks.names(2).count("newmatrix"), 1);
        QCOMPARE(nodes.files(2).size(), 1);
    }

    // ---- Background pictures ----

    void matrixPictures()
    {
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(savePicture("pics/m.jpg", blockPicture(64, 32)));
        QFile file(picPath("pics/m.jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        for (int host : {2, 3, 4})
            QVERIFY(addPictureOutput(1, host, "pics/m.jpg"));
        QVERIFY(addMatrixOutput(1, 5, 4));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2, 3, 4, 5}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        for (int host : {2, 3, 4}) {
            const QList<FakeFileFrame> files = nodes.files(host);
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.at(0).command, 0x6804u);
            QCOMPARE(files.at(0).name, QString("logo.jpg"));
            QCOMPARE(files.at(0).content, stored);
        }
        // No pic_path, no upload.
        QCOMPARE(nodes.connections(5), 0);
        // Once, on the third report, though every worker also sent a final finish(false).
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(log.count("SetNodeWallDataThread::onSendFileFinish"), 3);
        QVERIFY(log.contains("SetNodeWallDataThread::onSendFileFinish 3"));
        QVERIFY(log.contains("SetNodeWallDataThread::onSendFileFinish 2"));
        QVERIFY(log.contains("SetNodeWallDataThread::onSendFileFinish 1"));
        QCOMPARE(log.count("SetNodeWallDataThread finished"), 1);
    }

    // A 2 x 2 wall of 1920 x 1080 cells with a 1920 x 1080 picture: each decoder gets its
    // quarter, scaled to 1920 x 1080.
    void wallPictureParts()
    {
        QVERIFY(savePicture("pics/wall.jpg", blockPicture(1920, 1080)));
        QVERIFY(storeWall(wallData(6, 2, 2, 1920, 1080, 3840, 2160), {3, 4, 5, 6}, "pics/wall.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({3, 4, 5, 6}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(log.count("SetNodeWallDataThread::onSendFileFinish"), 4);

        // Block (r, c) of the picture is rgb(30 + 60c, 30 + 60r, 128); each part holds
        // 2 x 2 of them, each now 960 x 540.
        struct Expect { int host; int row; int col; };
        for (const Expect &e : {Expect{3, 0, 0}, Expect{4, 0, 1}, Expect{5, 1, 0}, Expect{6, 1, 1}}) {
            const QList<FakeFileFrame> files = nodes.files(e.host);
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.at(0).name, QString("logo.jpg"));
            const QImage part = QImage::fromData(files.at(0).content, "JPG");
            QCOMPARE(part.size(), QSize(1920, 1080));
            for (int dr = 0; dr < 2; ++dr) {
                for (int dc = 0; dc < 2; ++dc) {
                    const QColor seen = part.pixelColor(480 + 960 * dc, 270 + 540 * dr);
                    const int r = 30 + 60 * (2 * e.col + dc);
                    const int g = 30 + 60 * (2 * e.row + dr);
                    QVERIFY2(near(seen, r, g, 128), qPrintable(QString("cell %1,%2 block %3,%4: %5")
                                                                   .arg(e.row).arg(e.col).arg(dr).arg(dc)
                                                                   .arg(colorText(seen))));
                }
            }
        }
        // The part for (1, 1) was saved under its own name.
        const QImage saved(m_picDir + "/bk/wall_bk_6_1_1_.jpg");
        QCOMPARE(saved.size(), QSize(1920, 1080));
        QVERIFY(near(saved.pixelColor(480, 270), 150, 150, 128));
    }

    // Cells smaller than the unit size (timing 0): the part sits top-left on black.
    void paddedPart()
    {
        // 2 x 2 wall of 1920 x 1080 units sharing 2880 x 1620: cell (1, 1) is 960 x 540.
        // Blocks of 720 x 405: the cell covers the ends of block row and column 2 and
        // all of row and column 3.
        QVERIFY(savePicture("pics/wide.jpg", blockPicture(2880, 1620)));
        QVERIFY(storeWall(wallData(7, 2, 2, 1920, 1080, 2880, 1620), {0, 0, 0, 4}, "pics/wide.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({4}));
        SettingsPage settings;
        QVERIFY(settings.run());
        const QImage unit = nodes.picture(4);
        QCOMPARE(unit.size(), QSize(1920, 1080));
        QVERIFY2(near(unit.pixelColor(120, 60), 150, 150, 128), qPrintable(colorText(unit.pixelColor(120, 60))));
        QVERIFY2(near(unit.pixelColor(720, 400), 210, 210, 128), qPrintable(colorText(unit.pixelColor(720, 400))));
        for (const QPoint &p : {QPoint(1000, 100), QPoint(100, 700), QPoint(1500, 900), QPoint(1900, 1070)})
            QVERIFY2(near(unit.pixelColor(p), 0, 0, 0), qPrintable(colorText(unit.pixelColor(p))));
    }

    // pic_path comes from a database that may have been fetched: names that leave the
    // picture folder are refused, logged, and the run still finishes once.
    void refusedPicturePaths_data()
    {
        QTest::addColumn<QString>("picPath");
        QTest::newRow("parent folder") << "../outside.jpg";
        QTest::newRow("absolute") << "@abs";
        QTest::newRow("link leading out") << "pics/link.jpg";
        QTest::newRow("drive prefix") << "C:/outside.jpg";
        QTest::newRow("control character") << "pics/m\n.jpg";
    }
    void refusedPicturePaths()
    {
        QFETCH(QString, picPath);
        const QString outside = QFileInfo(m_picDir).absolutePath() + "/outside.jpg";
        const QString link = this->picPath("pics/link.jpg");
        auto removeOutside = qScopeGuard([&] {
            QFile::remove(outside);
            QFile::remove(link);
        });
        QVERIFY(blockPicture(64, 32).save(outside, "JPG"));
        QVERIFY(QFile::link(outside, link));
        if (picPath == "@abs")
            picPath = outside;
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addPictureOutput(1, 2, picPath.toStdString()));
        QVERIFY(storeWall(wallData(3, 1, 1, 1920, 1080, 1920, 1080), {3}, picPath.toUtf8().constData()));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2, 3}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(nodes.connections(2), 0);
        QCOMPARE(nodes.connections(3), 0);
        QCOMPARE(log.count("background picture refused"), 2);
        QVERIFY(!QFile::exists(m_picDir + "/bk/wall_bk_3_0_0_.jpg"));
    }

    // A stored ledw of 0 no longer divides: it reads as the smallest width the creation
    // dialog makes, 1024, and the wall's part is cut on that size; the matrices' go too.
    void zeroWallSize()
    {
        QVERIFY(savePicture("pics/m.jpg", blockPicture(64, 32)));
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addPictureOutput(1, 2, "pics/m.jpg"));
        QVERIFY(storeWall(wallData(4, 1, 1, 1920, 1080, 1920, 1080), {3}, "pics/m.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2, 3}));
        QCOMPARE(m_db->mainExec("UPDATE dp_wall SET ledw = 0 WHERE id = 4"), 0);
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(nodes.files(2).size(), 1);
        QCOMPARE(nodes.files(3).size(), 1);
        QVERIFY(log.contains("wall 4: stored sizes 1 x 1 screens of 1920 x 1080, 0 x 1080 pixels"));
        QVERIFY(!log.contains("background picture not cut"));
    }

    // A cell list with a missing row leaves later rows without an offset: those cells
    // get no part, the others still do.
    void irregularCells()
    {
        QVERIFY(savePicture("pics/wall.jpg", blockPicture(1920, 1080)));
        QVERIFY(storeWall(wallData(10, 3, 1, 1920, 1080, 1920, 3240), {3, 0, 5}, "pics/wall.jpg"));
        QCOMPARE(m_db->mainExec("DELETE FROM dp_wall_node WHERE wall_id = 10 AND row = 1"), 0);
        PictureNodes nodes;
        QVERIFY(nodes.listen({3, 5}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(nodes.files(3).size(), 1);
        QCOMPARE(nodes.connections(5), 0);
        QVERIFY(log.contains("wall 10: cell (2, 0) lies outside"));
    }

    // Offsets times picture size beyond 32 bits: cell (0, 19) starts at 285000
    // (285000 * 16384 > 2^32). The wall's stored 300000 pixels read as the 76800 the
    // creation dialog makes at most, so the cell lies past the picture's right edge and
    // its part is black; a product wrapped in 32 bits would land in the red.
    void largeWallProducts()
    {
        QImage picture(16384, 2, QImage::Format_RGB888);
        // Pixel by pixel: the raster painter does not reach this far right.
        for (int x = 0; x < 16384; ++x) {
            for (int y = 0; y < 2; ++y)
                picture.setPixelColor(x, y, x < 15000 ? QColor(250, 10, 10) : QColor(10, 10, 250));
        }
        QVERIFY(savePicture("pics/long.jpg", picture));
        WallData wall = wallData(11, 1, 20, 15000, 2, 300000, 2);
        wall.timing = 1;
        QVERIFY(storeWall(wall, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, "pics/long.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({4}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QVERIFY(log.contains("wall 11: stored sizes 1 x 20 screens of 15000 x 2, 300000 x 2 pixels, read as 1 x 20 "
                             "screens of 3840 x 2, 76800 x 2 pixels"));
        const QImage part = nodes.picture(4);
        QCOMPARE(part.size(), QSize(15000, 2));
        for (int x : {100, 7500, 14900})
            QVERIFY2(near(part.pixelColor(x, 1), 0, 0, 0), qPrintable(colorText(part.pixelColor(x, 1))));
    }

    // A picture is checked by its content before anything is decoded: a 16 x 16 JPEG
    // claiming 30000 x 30000 (3.6 GB decoded), an icon whose directory says 256 x 256 but
    // holds a PNG of 20000 x 20000, a JPEG of 2,000 scans and a GIF are each skipped, once as
    // a matrix picture and once as a wall picture, like a picture that does not load, and
    // the replay stays small.
    void refusedPictureSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("lying jpeg") << jpegClaiming(30000, 30000) << "its header claims 30000 x 30000 pixels";
        QTest::newRow("icon holding a 20000 x 20000 png")
            << icoHolding(pngClaiming(20000, 20000)) << "it holds no PNG, JPEG or BMP picture";
        QTest::newRow("jpeg of 2,000 scans") << jpegWithScans(QSize(64, 64), 2000)
                                             << "its JPEG data holds 2000 scans, more than 100";
        QTest::newRow("gif") << smallGif() << "it holds no PNG, JPEG or BMP picture";
    }
    void refusedPictureSkipped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        QVERIFY(!bytes.isEmpty());
        QFile file(picPath("pics/huge.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addPictureOutput(1, 2, "pics/huge.jpg"));
        QVERIFY(storeWall(wallData(13, 1, 1, 1920, 1080, 1920, 1080), {3}, "pics/huge.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2, 3}));
        LogCapture log;
        const bool measured = resetPeakResident();
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(nodes.connections(2), 0);
        QCOMPARE(nodes.connections(3), 0);
        QCOMPARE(log.count("background picture skipped, " + line), 2);
        QVERIFY(!QFile::exists(m_picDir + "/bk/wall_bk_13_0_0_.jpg"));
        if (measured && kResidentSizeMeaningful) {
            const qint64 peakKb = peakResidentKb();
            QVERIFY2(peakKb > 0 && peakKb < 200 * 1024, qPrintable(QString::number(peakKb)));
        }
    }

    // The limits themselves: a side of 16384 passes, 16385 does not; 64 Mpx passes,
    // one row more does not. Only headers are read (a matrix picture is sent as stored),
    // so the claims cost nothing.
    void pictureSizeLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("sent");
        QTest::newRow("16384 x 16") << 16384 << 16 << true;
        QTest::newRow("16385 x 16") << 16385 << 16 << false;
        QTest::newRow("16 x 16385") << 16 << 16385 << false;
        QTest::newRow("8192 x 8192, 64 Mpx") << 8192 << 8192 << true;
        QTest::newRow("8192 x 8193") << 8192 << 8193 << false;
    }
    void pictureSizeLimits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, sent);
        const QByteArray bytes = jpegClaiming(width, height);
        QVERIFY(!bytes.isEmpty());
        QFile file(picPath("pics/claim.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addPictureOutput(1, 2, "pics/claim.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(nodes.files(2).size(), sent ? 1 : 0);
        QCOMPARE(log.count("background picture skipped"), sent ? 0 : 1);
    }

    // Wall parts go to <user folder>/bk, which may hold links: a bk leading out of the
    // user folder is refused, a part file that is a link is replaced, never written
    // through; either way the file outside stays as it was and one line says why.
    void partsNotWrittenThroughLinks_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("logged");
        QTest::newRow("bk is a link out of the user folder")
            << "folder" << false << "background parts refused, their folder leads out of the user folder";
        QTest::newRow("the part file is a link out")
            << "file" << true << "background part: a link in its place was removed";
        QTest::newRow("bk missing") << "missing" << true << "";
    }
    void partsNotWrittenThroughLinks()
    {
        QFETCH(QString, form);
        QFETCH(bool, sent);
        QFETCH(QString, logged);
        const QString partName = "wall_bk_14_0_0_.jpg";
        const QString outsideDir = QFileInfo(m_picDir).absolutePath() + "/outside-bk";
        const QString bk = m_picDir + "/bk";
        QVERIFY(QDir().mkpath(outsideDir));
        auto restore = qScopeGuard([&] {
            // The link goes first: a recursive removal must never reach the outside.
            if (QFileInfo(bk).isSymLink())
                QFile::remove(bk);
            QDir(outsideDir).removeRecursively();
            QDir().mkpath(bk);
        });
        const QByteArray outsideBytes("not a picture, and it must stay so");
        const QString outsideFile = outsideDir + '/' + partName;
        QFile outside(outsideFile);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        QCOMPARE(outside.write(outsideBytes), qint64(outsideBytes.size()));
        outside.close();
        if (form == "folder") {
            QVERIFY(QDir(bk).removeRecursively());
            QVERIFY(QFile::link(outsideDir, bk));
        } else if (form == "file") {
            QVERIFY(QFile::link(outsideFile, bk + '/' + partName));
        } else {
            QVERIFY(QDir(bk).removeRecursively());
        }

        QVERIFY(savePicture("pics/wall.jpg", blockPicture(1920, 1080)));
        QVERIFY(storeWall(wallData(14, 1, 1, 1920, 1080, 1920, 1080), {3}, "pics/wall.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({3}));
        LogCapture log;
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);

        QFile check(outsideFile);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), outsideBytes);
        QVERIFY(!QFileInfo(outsideFile).isSymLink());
        if (!logged.isEmpty())
            QCOMPARE(log.count(logged), 1);
        QCOMPARE(nodes.files(3).size(), sent ? 1 : 0);
        if (sent) {
            const QFileInfo part(bk + '/' + partName);
            QVERIFY(part.isFile() && !part.isSymLink());
            QVERIFY(!QFileInfo(bk).isSymLink());
            QCOMPARE(QImage(part.filePath()).size(), QSize(1920, 1080));
        }
    }

    // A part that cannot be saved is not uploaded, though something of its name exists.
    void unsavedPartNotSent()
    {
        QVERIFY(savePicture("pics/wall.jpg", blockPicture(1920, 1080)));
        QVERIFY(storeWall(wallData(12, 1, 2, 1920, 1080, 3840, 1080), {3, 4}, "pics/wall.jpg"));
        QVERIFY(QDir().mkpath(m_picDir + "/bk/wall_bk_12_0_0_.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({3, 4}));
        SettingsPage settings;
        QVERIFY(settings.run());
        QCOMPARE(settings.finishes, 1);
        QCOMPARE(nodes.files(4).size(), 1);
        QCOMPARE(nodes.connections(3), 0);
    }

    // Going away with uploads still pending stops them and says finish() once more.
    void destroyedWhileUploading()
    {
        QVERIFY(savePicture("pics/m.jpg", blockPicture(64, 32)));
        QCOMPARE(addMatrix(1, {}), 0);
        QVERIFY(addPictureOutput(1, 2, "pics/m.jpg"));
        PictureNodes nodes;
        QVERIFY(nodes.listen({2}));
        const int threads = processThreadCount();
        int finishes = 0;
        {
            SetNodeWallDataThread replay;
            QObject::connect(&replay, &SetNodeWallDataThread::finish, [&] { ++finishes; });
            replay.StartThread();
            // No events handled meanwhile: the upload's report waits in this thread's queue.
            QVERIFY(replay.wait(10000));
            QCOMPARE(finishes, 0);
        }
        QCOMPARE(finishes, 1);
        QCoreApplication::processEvents();
        QCOMPARE(finishes, 1);
        QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= threads, kHangGuardMs);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSetNodeWallDataThread, QGuiApplication)

#include "tst_setnodewalldatathread.moc"
