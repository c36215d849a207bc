// The matrix commands as fake decoder outputs on 127.0.69.41-44 and the management
// nodes receive them: every form, where each copy goes and in which order, and the
// default mirror through a fake management node.
#include "matrix/matrixcommands.h"

#include "core/uidata.h"
#include "db/sysconfigtable.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/commandmirror.h"
#include "wall/screen.h"
#include "wall/wallcommands.h"

#include "commandfence.h"
#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "netns.h"
#include "syncpeers.h"
#include "testenv.h"

#include <QApplication>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Passed to FakeNode::address with a host number, so each address in this test comes from one
// block. The expected texts reach the addresses through addr() or the "@41" marks and hold no
// literal copy.
constexpr int kBlock = FakeNodeBlock::MatrixCommands;
// The id given to each send(). The sender installed in init() checks it, and the management node's
// frames must show it as 'wallid':7.
constexpr int kMatrixId = 7;
const char kStreamIp[] = "127.0.0.77";
// The expected openwindow texts spell this id out again, because q() has no mark for it; a change
// here must be made there too.
const char kSourceId[] = "0123456789abcdef0123456789abcdef";

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// JSON text written with single quotes, for readability; "@S" is the stream server,
// "@41" .. "@44" the fake outputs.
QString q(const char *text)
{
    // Each single quote becomes a double quote, so the text itself cannot hold an apostrophe. The
    // result is compared character by character with compact JSON from a QJsonObject, which keeps
    // its keys sorted, so the keys must be written here in alphabetical order.
    QString out = QString::fromUtf8(text).replace('\'', '"').replace(QLatin1String("@S"), QLatin1String(kStreamIp));
    for (int host = 41; host <= 44; ++host)
        out.replace(QStringLiteral("@%1").arg(host), addr(host));
    return out;
}

SourceInfo source(int type, int relayed, int stream)
{
    SourceInfo s;
    // Zeroes the fields not set below, so no stray bytes can reach a command. This needs the
    // struct to stay plain data; a member such as QString would be corrupted by it.
    std::memset(&s, 0, sizeof s);
    s.dev_id = 3;
    std::strcpy(s.id, kSourceId);
    std::strcpy(s.ip, "10.1.1.5");
    std::strcpy(s.name, "Lobby");
    std::strcpy(s.media_url, "rtsp://10.1.1.5/main");
    std::strcpy(s.sub_media_url, "rtsp://10.1.1.5/sub");
    std::strcpy(s.server_ip, "10.1.1.200");
    s.type = type;
    s.b_server = std::uint8_t(relayed);
    s.stream_type = stream;
    return s;
}

WindowInfo windowRow(int id, int left, int top, int width, int height)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = id;
    row.left = left;
    row.top = top;
    row.width = width;
    row.height = height;
    return row;
}

// A winId of -1 stands for audio tied to no window, and the expected texts then have no 'id' key.
// The volume 60 and scene 4 turn up as 'vol':60 and 'sceneid':4 in the scene audio texts.
AudioStateInfo audio(int winId, int status, int sourceType, int relayed)
{
    AudioStateInfo a;
    std::memset(&a, 0, sizeof a);
    a.wall_id = kMatrixId;
    a.win_id = winId;
    a.volume = 60;
    a.scene_id = 4;
    a.status = status;
    a.source_type = sourceType;
    std::strcpy(a.source_url, "rtsp://10.1.1.5/audio");
    std::strcpy(a.server_ip, "10.1.1.200");
    a.b_server = relayed;
    return a;
}

// With relayed 1 the expected command has the stream server's address and a port; with 0 it keeps
// the server_ip set here and has no port.
SceneWindowInfo sceneWindow(int relayed)
{
    SceneWindowInfo w;
    std::memset(&w, 0, sizeof w);
    w.id = 2;
    w.wall_id = kMatrixId;
    w.scene_id = 4;
    w.left = 10;
    w.top = 20;
    w.width = 640;
    w.height = 360;
    w.input_id = 3;
    w.level = 1;
    w.source_type = 1;
    std::strcpy(w.media_url, "rtsp://m");
    std::strcpy(w.sub_media_url, "rtsp://s");
    w.stream_type = 1;
    w.protocol = 0; // the row's own; the output's protocol is what is sent
    w.b_server = relayed;
    std::strcpy(w.server_ip, "10.1.1.200");
    return w;
}

// A form under test: built with the stream-server address the settings give.
using Builder = std::function<MatrixCommands::Copies(const QString &streamIp)>;

// One call of the mirror seam: "<wall type>|<output address>|<text>".
QString mirrorLine(int wallType, const QString &outputIp, const QJsonObject &obj)
{
    // The number is filled in first, then the address and the JSON together in one pass, so a
    // percent sign inside either is not taken for a placeholder. A copy without an output address
    // gives two bars in a row, as in "0||{...}".
    return QStringLiteral("%1|%2|%3").arg(wallType).arg(outputIp, QString::fromUtf8(WallCommands::wireText(obj)));
}

// Shortens a copy list to one word per copy, in list order, so a row can state both targets and
// order. "O" is an output copy without an address of its own, which goes to the address given to
// send(); "O:" plus an address names its own output. "O M" is thus the output first, then the
// mirror.
QString targetsOf(const MatrixCommands::Copies &copies)
{
    QStringList out;
    for (const MatrixCommands::Copy &copy : copies) {
        switch (copy.target) {
        case MatrixCommands::Target::Output:
            out << (copy.address.isEmpty() ? QStringLiteral("O") : QStringLiteral("O:") + copy.address);
            break;
        case MatrixCommands::Target::MirrorWithOutput:
            out << QStringLiteral("M");
            break;
        // Kept apart from "M" because the mirror then gets an empty output address, even though
        // send() is always given one.
        case MatrixCommands::Target::MirrorNoAddress:
            out << QStringLiteral("M0");
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

// Lets the test table store a Builder in a QVariant, which addColumn and QFETCH rely on. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Builder)

class TestMatrixCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs init() and cleanup() around each data row, not once per function, so every row
    // starts with a new database and an empty mirror list.
    void init();
    void cleanup();

    void forms_data();
    void forms();
    void emptyCanvasWindowSendsNothing_data();
    void emptyCanvasWindowSendsNothing();
    void relayAddressIsSharedWithTheWall();
    void mirrorThroughTheManagementNode();

private:
    // What each fake output got since the last call, up to a fence.
    QList<QStringList> drain();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    // Index 0 is host 41 and index 3 is host 44; the lists in the "nodes" column follow the same
    // order.
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    // One count per entry of m_nodes, at the same index. It is kept between calls so that drain()
    // reports only what is new.
    QVector<int> m_seen;
    // One line per mirror call, in call order, written by the sender that init() installs.
    QStringList m_mirror;
};

void TestMatrixCommands::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // The order of this list fixes which position in drain()'s result belongs to which output.
    for (int host : {41, 42, 43, 44}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    // Sized only after the nodes exist, because drain() indexes it by node.
    m_seen = QVector<int>(int(m_nodes.size()), 0);
}

void TestMatrixCommands::cleanupTestCase()
{
    // The nodes go before the environment they were created in, the reverse of the set-up order.
    m_nodes.clear();
    m_env.reset();
}

void TestMatrixCommands::init()
{
    m_db.reset(new FreshDb);
    SysConfigInfo streamIp;
    std::memset(&streamIp, 0, sizeof streamIp);
    std::strcpy(streamIp.name, "sys_setting");
    std::strcpy(streamIp.key, "stream_ip");
    std::strcpy(streamIp.value, kStreamIp);
    QCOMPARE(SQLiteDB::SysConfigTable().insertOne(streamIp), 0);
    UIData::instance()->loadSysSettings();
    // UIData is one shared instance, so the mode is set again for each row instead of being
    // carried over from whatever ran before.
    UIData::instance()->setVlanMode(0);
    m_mirror.clear();
    // Takes the place of the default mirror and records each call. A wrong matrix id adds an extra
    // line, which makes the later comparison of m_mirror fail and shows the id in its output.
    CommandMirror::setSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        if (wallId != kMatrixId)
            m_mirror << QStringLiteral("wrong matrix id %1").arg(wallId);
        m_mirror << mirrorLine(wallType, outputIp, obj);
        return true;
    });
    // Throws away whatever the outputs got before this point, so the row's first drain() holds its
    // own commands only.
    drain();
}

void TestMatrixCommands::cleanup()
{
    // The installed sender captures this object, so it is removed after each row. This and the
    // database reset come before the checks because a failing QVERIFY returns at once and would
    // skip them.
    CommandMirror::setSender({});
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

// The result has one list for each node, empty for an output that got nothing. Comparing the whole
// result therefore also proves that no copy went to a wrong output.
QList<QStringList> TestMatrixCommands::drain()
{
    QList<QStringList> got;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        got << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return got;
}

// Qt Test calls this before init() has loaded the settings, so a row stores a function to build
// the copies rather than the copies themselves; forms() calls it later with the stream address.
void TestMatrixCommands::forms_data()
{
    using namespace MatrixCommands;
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("targets");
    // What .41 .. .44 receive; the copies are sent for output .41.
    QTest::addColumn<QList<QStringList>>("nodes");
    QTest::addColumn<QStringList>("mirror");

    // A source that is neither relayed nor a camera gives 'type':0 and no 'ip' or 'port'. The
    // canvas form has a 'level' key where the page form has 'protocol'.
    const QString open = q("{'cmd':'openwindow','devid':3,'height':540,'id':0,'level':0,"
                           "'source_id':'0123456789abcdef0123456789abcdef','stream':0,'suburl':'rtsp://10.1.1.5/sub',"
                           "'type':0,'url':'rtsp://10.1.1.5/main','width':960,'wintype':0,'x':0,'y':0}");
    QTest::newRow("canvas openwindow, plain source")
        << Builder([](const QString &ip) { return buildOpenWindowCmd(0, QRect(0, 0, 960, 540), source(1, 0, 0), 0, 0, ip); })
        << "O M" << QList<QStringList>{{open}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + open};

    // The relay flag gives 'type':1 with the stream server's address and port. 'stream':1 comes
    // from the builder's argument, not from the source, whose own stream_type is 0 here.
    const QString relayed = q("{'cmd':'openwindow','devid':3,'height':1080,'id':2,'ip':'@S','port':9705,'protocol':255,"
                              "'source_id':'0123456789abcdef0123456789abcdef','stream':1,'suburl':'rtsp://10.1.1.5/sub',"
                              "'type':1,'url':'rtsp://10.1.1.5/main','width':1920,'wintype':0,'x':0,'y':0}");
    QTest::newRow("page openwindow, relayed source")
        << Builder([](const QString &ip) {
               return buildPageOpenWindowCmd(2, QRect(0, 0, 1920, 1080), source(1, 1, 0), 1, 255, 0, ip);
           })
        << "O M" << QList<QStringList>{{relayed}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + relayed};

    // Source type 5 would give 'type':2 when not relayed, as in the next row; the relay flag takes
    // precedence and gives 'type':1.
    const QString relayedCanvas = q("{'cmd':'openwindow','devid':3,'height':180,'id':5,'ip':'@S','level':1,'port':9705,"
                                    "'source_id':'0123456789abcdef0123456789abcdef','stream':1,"
                                    "'suburl':'rtsp://10.1.1.5/sub','type':1,'url':'rtsp://10.1.1.5/main',"
                                    "'width':320,'wintype':0,'x':8,'y':9}");
    QTest::newRow("canvas openwindow, relayed camera, sub stream")
        << Builder([](const QString &ip) { return buildOpenWindowCmd(5, QRect(8, 9, 320, 180), source(5, 1, 1), 1, 0, ip); })
        << "O M" << QList<QStringList>{{relayedCanvas}, {}, {}, {}}
        << QStringList{"0|" + addr(41) + "|" + relayedCanvas};

    // Source type 5 without relay gives 'type':2 and no address. The source's stream_type is 1 but
    // the argument 0 is sent. No mirror copy is expected for this window type 1 form, so the
    // mirror list stays empty.
    const QString camera = q("{'cmd':'openwindow','devid':3,'height':540,'id':1,'protocol':1,"
                             "'source_id':'0123456789abcdef0123456789abcdef','stream':0,'suburl':'rtsp://10.1.1.5/sub',"
                             "'type':2,'url':'rtsp://10.1.1.5/main','width':960,'wintype':1,'x':960,'y':0}");
    QTest::newRow("page openwindow, camera not relayed, window type 1")
        << Builder([](const QString &ip) {
               return buildPageOpenWindowCmd(1, QRect(960, 0, 960, 540), source(5, 0, 1), 0, 1, 1, ip);
           })
        << "O" << QList<QStringList>{{camera}, {}, {}, {}} << QStringList();

    // The page form sends the id alone, although the row passed in has a size of 1920 by 1080; the
    // canvas form below sends the geometry too.
    const QString pageCheck = q("{'cmd':'check','ids':[{'id':0}]}");
    QTest::newRow("page check, one window")
        << Builder([](const QString &) { return buildPageCheckCmd({windowRow(0, 0, 0, 1920, 1080)}); }) << "O"
        << QList<QStringList>{{pageCheck}, {}, {}, {}} << QStringList();
    // Window 3 stays ahead of window 1: the ids are not sorted, so the order of the caller's rows
    // is visible on the wire.
    const QString canvasCheck = q("{'cmd':'check','ids':[{'h':540,'id':3,'w':960,'x':0,'y':0},"
                                  "{'h':100,'id':1,'w':200,'x':50,'y':60}]}");
    QTest::newRow("canvas check, rows in list order")
        << Builder([](const QString &) {
               return buildCheckCmd({windowRow(3, 0, 0, 960, 540), windowRow(1, 50, 60, 200, 100)});
           })
        << "O" << QList<QStringList>{{canvasCheck}, {}, {}, {}} << QStringList();
    // Without windows the 'ids' key is left out altogether, not sent as an empty array. Both
    // builders must agree on this.
    const QString emptyCheck = q("{'cmd':'check'}");
    QTest::newRow("page check, no window") << Builder([](const QString &) { return buildPageCheckCmd({}); }) << "O"
                                           << QList<QStringList>{{emptyCheck}, {}, {}, {}} << QStringList();
    QTest::newRow("canvas check, no window") << Builder([](const QString &) { return buildCheckCmd({}); }) << "O"
                                             << QList<QStringList>{{emptyCheck}, {}, {}, {}} << QStringList();

    const QString close = q("{'cmd':'closewindow','id':6}");
    QTest::newRow("closewindow") << Builder([](const QString &) { return buildCloseWindowCmd(6); }) << "O M"
                                 << QList<QStringList>{{close}, {}, {}, {}}
                                 << QStringList{"0|" + addr(41) + "|" + close};
    const QString clear = q("{'cmd':'clearwindows'}");
    QTest::newRow("clearwindows") << Builder([](const QString &) { return buildClearWindowsCmd(); }) << "O M"
                                  << QList<QStringList>{{clear}, {}, {}, {}}
                                  << QStringList{"0|" + addr(41) + "|" + clear};
    // The argument false drops the output copy only. The mirror copy still names .41, because it
    // takes the address given to send().
    QTest::newRow("clearwindows, management nodes only")
        << Builder([](const QString &) { return buildClearWindowsCmd(false); }) << "M"
        << QList<QStringList>{{}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + clear};

    // The row's status and scene_id have no key in this command. 'type':1 comes from the relay
    // flag, while 'source_type' repeats the row's own value.
    const QString openAudio = q("{'cmd':'openaudio','id':2,'ip':'@S','port':9705,'source_type':1,'type':1,"
                                "'url':'rtsp://10.1.1.5/audio','vol':60}");
    QTest::newRow("openaudio, relayed")
        << Builder([](const QString &ip) { return buildOpenAudioCmd(audio(2, 1, 1, 1), ip); }) << "O M"
        << QList<QStringList>{{openAudio}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + openAudio};
    // The win_id of -1 leaves 'id' out, and the unrelayed source type 5 gives 'type':2 without an
    // address.
    const QString openAudioCamera = q("{'cmd':'openaudio','source_type':5,'type':2,'url':'rtsp://10.1.1.5/audio','vol':60}");
    QTest::newRow("openaudio, camera tied to no window")
        << Builder([](const QString &ip) { return buildOpenAudioCmd(audio(-1, 1, 5, 0), ip); }) << "O M"
        << QList<QStringList>{{openAudioCamera}, {}, {}, {}}
        << QStringList{"0|" + addr(41) + "|" + openAudioCamera};

    // A window id of -1 removes the 'id' key, but a null QString is still sent as an empty 'url'.
    // The page and canvas builders give the same text and differ only in the mirror copy.
    const QString closeNoWindow = q("{'cmd':'closeaudio','type':0,'url':''}");
    QTest::newRow("page closeaudio, no window")
        << Builder([](const QString &) { return buildPageCloseAudioCmd(QString(), -1); }) << "O"
        << QList<QStringList>{{closeNoWindow}, {}, {}, {}} << QStringList();
    QTest::newRow("canvas closeaudio, no window")
        << Builder([](const QString &) { return buildCloseAudioCmd(QString(), -1); }) << "O M"
        << QList<QStringList>{{closeNoWindow}, {}, {}, {}}
        << QStringList{"0|" + addr(41) + "|" + closeNoWindow};
    const QString closeWindowAudio = q("{'cmd':'closeaudio','id':3,'type':0,'url':'rtsp://a'}");
    QTest::newRow("canvas closeaudio of window 3")
        << Builder([](const QString &) { return buildCloseAudioCmd(QStringLiteral("rtsp://a"), 3); }) << "O M"
        << QList<QStringList>{{closeWindowAudio}, {}, {}, {}}
        << QStringList{"0|" + addr(41) + "|" + closeWindowAudio};
    // Id 0 is a real window and must be sent; only -1 in the closeaudio rows drops the key.
    const QString adjust = q("{'cmd':'adjustaudio','id':0,'type':0,'url':'','vol':40}");
    QTest::newRow("adjustaudio") << Builder([](const QString &) { return buildAdjustAudioCmd(40, QString(), 0, 0); })
                                 << "O M" << QList<QStringList>{{adjust}, {}, {}, {}}
                                 << QStringList{"0|" + addr(41) + "|" + adjust};

    // These copies have their own addresses, so the one given to send() plays no part. However
    // many outputs there are, the mirror gets one copy, last and without an address.
    const QStringList three{addr(41), addr(42), addr(43)};
    const QString save = q("{'cmd':'savescene','id':4,'name':'早班'}");
    QTest::newRow("savescene to three outputs")
        << Builder([three](const QString &) { return buildSaveSceneCmd(three, 4, QStringLiteral("早班")); })
        << "O:" + addr(41) + " O:" + addr(42) + " O:" + addr(43) + " M0"
        << QList<QStringList>{{save}, {save}, {save}, {}} << QStringList{"0||" + save};
    // send() is given .41 here as in the other rows, yet .41 must get nothing: the copies' own
    // addresses .42 and .44 win.
    const QString call = q("{'cmd':'callscene','id':99}");
    QTest::newRow("callscene to two outputs")
        << Builder([](const QString &) { return buildCallSceneCmd({addr(42), addr(44)}, 99); })
        << "O:" + addr(42) + " O:" + addr(44) + " M0" << QList<QStringList>{{}, {call}, {}, {call}}
        << QStringList{"0||" + call};
    // An empty output list still leaves the mirror copy, so the management nodes hear of the
    // deletion even when no output does.
    const QString del = q("{'cmd':'deletescene','id':0}");
    QTest::newRow("deletescene, matrix without outputs")
        << Builder([](const QString &) { return buildDeleteSceneCmd({}, 0); }) << "M0"
        << QList<QStringList>{{}, {}, {}, {}} << QStringList{"0||" + del};
    // Two builders give the same text, one for a single output and one for the mirror. A caller
    // going through several outputs can so mirror the command once instead of once per output;
    // syncscene below is split the same way.
    const QString clearScenes = q("{'cmd':'clearscenes'}");
    QTest::newRow("clearscenes, output") << Builder([](const QString &) { return buildClearScenesCmd(); }) << "O"
                                         << QList<QStringList>{{clearScenes}, {}, {}, {}} << QStringList();
    QTest::newRow("clearscenes, management nodes")
        << Builder([](const QString &) { return buildMirrorClearScenesCmd(); }) << "M0"
        << QList<QStringList>{{}, {}, {}, {}} << QStringList{"0||" + clearScenes};
    const QString sync = q("{'cmd':'syncscene','id':4,'name':'夜间'}");
    QTest::newRow("syncscene, output")
        << Builder([](const QString &) { return buildSyncSceneCmd(4, QStringLiteral("夜间")); }) << "O"
        << QList<QStringList>{{sync}, {}, {}, {}} << QStringList();
    QTest::newRow("syncscene, management nodes")
        << Builder([](const QString &) { return buildMirrorSyncSceneCmd(4, QStringLiteral("夜间")); }) << "M0"
        << QList<QStringList>{{}, {}, {}, {}} << QStringList{"0||" + sync};
    const QString finish = q("{'cmd':'syncscenefinish'}");
    QTest::newRow("syncscenefinish") << Builder([](const QString &) { return buildSyncSceneFinishCmd(); }) << "M0"
                                     << QList<QStringList>{{}, {}, {}, {}} << QStringList{"0||" + finish};

    const QString videoRelayed = q("{'b_server':1,'cmd':'syncscenevideo','devid':3,'height':360,'id':2,'ip':'@S',"
                                   "'level':1,'port':9705,'protocol':255,'sceneid':4,'source_type':1,'stream':1,"
                                   "'suburl':'rtsp://s','url':'rtsp://m','width':640,'x':10,'y':20}");
    QTest::newRow("syncscenevideo, relayed row")
        << Builder([](const QString &ip) { return buildSyncSceneVideoCmd(sceneWindow(1), 255, ip); }) << "O M"
        << QList<QStringList>{{videoRelayed}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + videoRelayed};
    // Without relay the row's own server_ip is sent and there is no 'port'. The protocol is 1,
    // from the argument, although the row holds 0.
    const QString videoPlain = q("{'b_server':0,'cmd':'syncscenevideo','devid':3,'height':360,'id':2,'ip':'10.1.1.200',"
                                 "'level':1,'protocol':1,'sceneid':4,'source_type':1,'stream':1,"
                                 "'suburl':'rtsp://s','url':'rtsp://m','width':640,'x':10,'y':20}");
    QTest::newRow("syncscenevideo, row not relayed")
        << Builder([](const QString &ip) { return buildSyncSceneVideoCmd(sceneWindow(0), 1, ip); }) << "O M"
        << QList<QStringList>{{videoPlain}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + videoPlain};

    // With status 0 the two copies are different commands: the output is told to delete type 2 of
    // scene 4, while the mirror gets the full syncsceneaudio row with 'status':0.
    const QString audioOff = q("{'cmd':'deletescene','sceneid':4,'type':2}");
    const QString audioOffMirror = q("{'b_server':0,'cmd':'syncsceneaudio','id':2,'ip':'10.1.1.200','protocol':0,"
                                     "'sceneid':4,'status':0,'type':0,'url':'rtsp://10.1.1.5/audio','vol':60}");
    QTest::newRow("syncsceneaudio, status 0 (row read back: source type 0)")
        << Builder([](const QString &ip) { return buildSyncSceneAudioCmd(audio(2, 0, 0, 0), 0, ip); }) << "O M"
        << QList<QStringList>{{audioOff}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + audioOffMirror};
    // The output's text has the relay address, a port and 'source_type', but no 'status'. Window
    // -1 leaves 'id' out of both copies.
    const QString audioOn = q("{'b_server':1,'cmd':'syncsceneaudio','ip':'@S','port':9705,'protocol':255,"
                              "'sceneid':4,'source_type':1,'url':'rtsp://10.1.1.5/audio','vol':60}");
    // The mirror's text keeps the row's own server address, even when relayed, has no port, and
    // puts the source type under 'type' instead of 'source_type'.
    const QString audioOnMirror = q("{'b_server':1,'cmd':'syncsceneaudio','ip':'10.1.1.200','protocol':255,"
                                    "'sceneid':4,'status':1,'type':1,'url':'rtsp://10.1.1.5/audio','vol':60}");
    QTest::newRow("syncsceneaudio, relayed, tied to no window")
        << Builder([](const QString &ip) { return buildSyncSceneAudioCmd(audio(-1, 1, 1, 1), 255, ip); }) << "O M"
        << QList<QStringList>{{audioOn}, {}, {}, {}} << QStringList{"0|" + addr(41) + "|" + audioOnMirror};

    const QString bg = q("{'cmd':'clearbgimage'}");
    QTest::newRow("clearbgimage") << Builder([](const QString &) { return buildClearBgImageCmd(); }) << "O"
                                  << QList<QStringList>{{bg}, {}, {}, {}} << QStringList();
}

void TestMatrixCommands::forms()
{
    QFETCH(Builder, build);
    QFETCH(QString, targets);
    QFETCH(QList<QStringList>, nodes);
    QFETCH(QStringList, mirror);
    const MatrixCommands::Copies copies = build(UIData::instance()->getStreamIp());
    // Checked before sending: a wrong list of targets ends the row here, with nothing sent.
    QCOMPARE(targetsOf(copies), targets);
    MatrixCommands::send(copies, addr(41), kMatrixId);
    // Once this holds, the expected texts equal the received ones, so the loop at the end can scan
    // the expected lists for mirror keys.
    QCOMPARE(drain(), nodes);
    QCOMPARE(m_mirror, mirror);
    // No form carries a key that only the mirror adds.
    for (const QStringList &texts : nodes)
        for (const QString &text : texts)
            QVERIFY2(!text.contains("wallid") && !text.contains("walltype") && !text.contains("outputip"),
                     qPrintable(text));
}

void TestMatrixCommands::emptyCanvasWindowSendsNothing_data()
{
    QTest::addColumn<QRect>("rect");
    // One side of zero is enough to suppress the window; the next row does the same for the
    // height, with an origin other than 0,0.
    QTest::newRow("width 0") << QRect(0, 0, 0, 540);
    QTest::newRow("height 0") << QRect(100, 100, 960, 0);
}

void TestMatrixCommands::emptyCanvasWindowSendsNothing()
{
    QFETCH(QRect, rect);
    const MatrixCommands::Copies copies =
        MatrixCommands::buildOpenWindowCmd(1, rect, source(1, 1, 0), 0, 0, UIData::instance()->getStreamIp());
    // The copy list itself is empty, so neither the output nor the mirror hears of the window. The
    // send() that follows checks that an empty list is accepted and does nothing.
    QVERIFY(copies.isEmpty());
    MatrixCommands::send(copies, addr(41), kMatrixId);
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}}));
    QVERIFY(m_mirror.isEmpty());
}

// The wall's relay rule writes its address through the same helper as the matrix's
// scene commands: a relay "ip" replaces one set before.
void TestMatrixCommands::relayAddressIsSharedWithTheWall()
{
    QJsonObject command{{"cmd", "x"}, {"ip", "10.1.1.200"}};
    // The rule sets 'type' as well as the address: source type 5 becomes 'type':1 because the
    // relay flag is true. applyRelayAddress below changes only 'ip' and 'port'.
    WallCommands::applyRelayRule(command, true, 5, QStringLiteral("10.0.0.1"));
    QCOMPARE(QString::fromUtf8(WallCommands::wireText(command)), q("{'cmd':'x','ip':'10.0.0.1','port':9705,'type':1}"));
    QJsonObject address{{"cmd", "x"}, {"ip", "10.1.1.200"}};
    WallCommands::applyRelayAddress(address, QStringLiteral("10.0.0.1"));
    QCOMPARE(QString::fromUtf8(WallCommands::wireText(address)), q("{'cmd':'x','ip':'10.0.0.1','port':9705}"));

    // The wall canvas's seam is the same seam.
    QStringList seen;
    // Replaces the sender from init(), so the matrix command sent next must arrive here if both
    // setters serve one seam.
    Screen::setMirrorSender([&seen](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        seen << QStringLiteral("%1|").arg(wallId) + mirrorLine(wallType, outputIp, obj);
        return true;
    });
    MatrixCommands::send(MatrixCommands::buildCloseWindowCmd(1), addr(43), kMatrixId);
    // The sender holds a reference to the local list, so it is removed before the comparisons,
    // which may return early and leave that reference dangling.
    Screen::setMirrorSender({});
    QCOMPARE(seen, QStringList{QStringLiteral("7|0|") + addr(43) + q("|{'cmd':'closewindow','id':1}")});
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {q("{'cmd':'closewindow','id':1}")}, {}}));
}

// The default mirror: the output's datagram carries none of the mirror's keys; the
// management node's copy carries the matrix id, wall type 0 and the output address.
void TestMatrixCommands::mirrorThroughTheManagementNode()
{
    // An empty sender brings back the default mirror in place of the recorder from init(), so
    // m_mirror is not used in this test.
    CommandMirror::setSender({});
    // The fake node is created before its address is registered and the manager started, so there
    // is something to connect to.
    FakeManagementNode management(addr(9));
    SyncTcpJsonDataProcManager::instance()->addManagerIp(addr(9));
    SyncTcpJsonDataProcManager::instance()->start(0);

    MatrixCommands::send(MatrixCommands::buildCloseWindowCmd(4), addr(42), kMatrixId);
    QCOMPARE(drain(), (QList<QStringList>{{}, {q("{'cmd':'closewindow','id':4}")}, {}, {}}));
    // The mirror's copy arrives over TCP in its own time. Waiting first also keeps first() from
    // being called on an empty list.
    QVERIFY(management.waitForFrames(1));
    QCOMPARE(management.frames().first().body,
             q("{'cmd':'closewindow','id':4,'outputip':'@42','wallid':7,'walltype':0}").toUtf8());

    // A whole-matrix command names no output.
    MatrixCommands::send(MatrixCommands::buildSyncSceneFinishCmd(), addr(42), kMatrixId);
    // The count includes the frame already read above, so 2 means one new frame, found at index 1.
    QVERIFY(management.waitForFrames(2));
    QCOMPARE(management.frames().at(1).body,
             q("{'cmd':'syncscenefinish','outputip':'','wallid':7,'walltype':0}").toUtf8());
    // .42 was given to send() but gets nothing, since this command has a mirror copy only.
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}}));
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in this source file and not in a header.
VELSTRO_ISOLATED_TEST_MAIN(TestMatrixCommands, QApplication)
#include "tst_matrixcommands.moc"
