// Changes other operator PCs made, as the management nodes pass them on: each message is
// run against fresh database files holding wall 1 and matrix 2 (outputs 10.1.1.5 and
// 10.1.1.6), and a receiver of the manager's signals records what it saw and what the
// database held at that moment. The link tests use fake nodes on 127.0.0.40 to 127.0.0.45.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/matrixwindowtable.h"
#include "db/wallwindowtable.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"

#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "syncpeers.h"
#include "threadcpu.h"
#include "wallrows.h"
#include "wirebytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QSignalSpy>

#include <QtTest>

#include <cstring>
#include <limits>
#include <memory>

namespace {

const QString kPeer = "127.0.0.40";

// JSON text written with single quotes, for readability.
QByteArray q(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

SyncTcpJsonDataProcManager *manager()
{
    return SyncTcpJsonDataProcManager::instance();
}

// One message, stored by the database worker and its signal given, as the event loop would.
void send(const QByteArray &json)
{
    manager()->processJsonData(kPeer, json.constData(), json.size());
    settleDatabaseWrites();
}

// Every signal the handlers emit, all with (QJsonObject&, int, int, QString).
const char *const kSignals[] = {
    "signalOpenWindowProcess",   "signalCloseWindowProcess",        "signalChangeWindowProcess",
    "signalClearWindowsProcess", "signalSwitchVideoProcess",        "signalSyncUpdateWinLevelProcess",
    "signalAdjustAudioProcess",  "signalOpenAudioProcess",          "signalCloseAudioProcess",
    "signalCallSceneProcess",    "signalSaveSceneProcess",          "signalDeleteSceneProcess",
    "signalClearScenesProcess",  "signalSyncSceneProcess",          "signalSyncSceneFinishProcess",
};

struct Call
{
    QString signal;
    QJsonObject obj;
    int wallType;
    int wallId;
    QString ip;
    QStringList probe; // the probe query's rows while the receiver ran
};

// Connected the way the views connect: by normalised signature, to a slot of exactly
// the signals' parameter types.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QString dbPath;
    QString probeSql;
    QList<Call> calls;

public slots:
    void onProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
    {
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        const QStringList probe = probeSql.isEmpty() ? QStringList() : TempDb::query(dbPath, probeSql);
        calls << Call{QString::fromLatin1(signal.name()), obj, wall_type, wall_id, ip, probe};
    }
};

class AnsweringPrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            QMessageBox::StandardButton escapeButton) override
    {
        ++asked;
        this->title = title;
        this->text = text;
        this->buttons = buttons;
        this->defaultButton = defaultButton;
        this->escapeButton = escapeButton;
        return answer;
    }
    QMessageBox::StandardButton answer = QMessageBox::No;
    int asked = 0;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

const char kWallWindows[] = "SELECT id || ':' || level FROM dp_wall_window WHERE wall_id = 1 ORDER BY id";
const char kMatrixWindows[] = "SELECT ip || ':' || id || ':' || stream_type FROM dp_matrix_window WHERE wall_id = 2 "
                              "ORDER BY ip, id";
// A known audio state of wall 1 and of both outputs of matrix 2: window 3 heard at
// volume 70, relayed by 10.0.0.1.
const char kAudioOn[] = "UPDATE %1 SET win_id = 3, volume = 70, mute = 1, delay = 40, status = 1, source_id = 'old', "
                        "source_url = 'rtsp://old', protocol = 2, b_server = 1, server_ip = '10.0.0.1'";

QString audioRows(const char *table)
{
    return QString("SELECT %1 FROM %2 ORDER BY ip").arg(audioRowText(), table);
}

} // namespace

class TestSyncMessages : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;
    Receiver m_receiver;
    AnsweringPrompt m_prompt;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }

    QStringList signalNames() const
    {
        QStringList names;
        for (const Call &c : m_receiver.calls)
            names << c.signal;
        return names;
    }

private slots:
    void initTestCase()
    {
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
        Prompt::install(&m_prompt);
    }
    void cleanupTestCase() { Prompt::install(nullptr); }

    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(addWall(1), 0);
        QCOMPARE(addMatrix(2, {"10.1.1.5", "10.1.1.6"}), 0);
        for (int id = 1; id <= 3; ++id) {
            const WindowInfo w = windowInfo(id, 1, id);
            QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&w), 0);
        }
        for (const char *ip : {"10.1.1.5", "10.1.1.6"}) {
            WindowInfo w = windowInfo(1, 2, 1);
            std::strcpy(w.ip, ip);
            QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&w), 0);
        }
        m_receiver.dbPath = m_db->mainPath();
        m_receiver.probeSql.clear();
        m_receiver.calls.clear();
        for (const char *name : kSignals) {
            const QByteArray signal = QByteArray("2") + name + "(QJsonObject&,int,int,QString)";
            QVERIFY2(connect(manager(), signal.constData(), &m_receiver, SLOT(onProcess(QJsonObject&,int,int,QString))),
                     name);
        }
        m_prompt.asked = 0;
        m_prompt.answer = QMessageBox::No;
    }
    void cleanup()
    {
        manager()->disconnect(&m_receiver);
        manager()->setUpdatePending(0);
        QVERIFY(endAllSyncPeers());
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // One message each: the signal it gives (none when empty) with its arguments, and the
    // probe's rows, the same while the receiver ran (it hears of a stored change) and afterwards.
    void handlers_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("wallType");
        QTest::addColumn<int>("wallId");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QStringList>("after");

        const QString windowRow = QString("SELECT %1 FROM dp_wall_window WHERE id = 5").arg(windowRowText());
        const QString matrixRow = QString("SELECT ip || '|' || %1 FROM dp_matrix_window WHERE id = 5").arg(windowRowText());
        const QString wallAudio = audioRows("dp_wall_audiostate");
        const QString matrixAudio = audioRows("dp_matrix_audiostate");
        const QString wallAudioOn = QString(kAudioOn).arg("dp_wall_audiostate");
        const QString matrixAudioOn = QString(kAudioOn).arg("dp_matrix_audiostate");
        const QString none;
        const QStringList empty;

        QTest::newRow("wall openwindow, no source_id")
            << none
            << q("{'cmd':'openwindow','id':5,'x':100,'y':200,'width':640,'height':360,'devid':7,"
                 "'url':'rtsp://10.0.0.5/main','suburl':'rtsp://10.0.0.5/sub','type':3,'level':4,'wallid':1,"
                 "'walltype':1,'stream':1,'protocol':2,'b_server':1,'ip':'10.0.0.9','outputip':'10.1.1.5'}")
            << windowRow << "signalOpenWindowProcess" << 1 << 1 << "" << QStringList{"5|1|0|100|200|640|360|7|4|bdc4dddb0e56002b771a9253c2d66861|3|rtsp://10.0.0.5/main|"
                           "rtsp://10.0.0.5/sub|1|1|2|1|10.0.0.9"};
        QTest::newRow("wall openwindow, empty source_id, optional keys missing")
            << none
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,'source_id':'',"
                 "'url':'rtsp://10.0.0.5/main','suburl':'','type':3,'level':4,'wallid':1,'walltype':1}")
            << windowRow << "signalOpenWindowProcess" << 1 << 1 << "" << QStringList{"5|1|0|1|2|3|4|7|4|bdc4dddb0e56002b771a9253c2d66861|3|rtsp://10.0.0.5/main||0|1|0|0|"};
        QTest::newRow("matrix openwindow, source_id given")
            << none
            << q("{'cmd':'openwindow','id':5,'x':100,'y':200,'width':640,'height':360,'devid':7,'source_id':'cam-7',"
                 "'url':'rtsp://10.0.0.5/main','suburl':'rtsp://10.0.0.5/sub','type':3,'level':4,'wallid':2,"
                 "'walltype':0,'outputip':'10.1.1.5'}")
            << matrixRow << "signalOpenWindowProcess" << 0 << 2 << "10.1.1.5" << QStringList{"10.1.1.5|5|2|0|100|200|640|360|7|4|cam-7|3|rtsp://10.0.0.5/main|rtsp://10.0.0.5/sub|0|1|0|0|"};
        QTest::newRow("matrix openwindow without outputip")
            << none
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,'url':'rtsp://10.0.0.5/main',"
                 "'suburl':'','type':3,'level':4,'wallid':2,'walltype':0}")
            << "SELECT count(*) FROM dp_matrix_window WHERE id = 5" << "signalOpenWindowProcess" << 0 << 2 << ""
            << QStringList{"0"};
        QTest::newRow("openwindow, walltype 2")
            << none
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,'url':'rtsp://10.0.0.5/main',"
                 "'suburl':'','type':3,'level':4,'wallid':1,'walltype':2,'outputip':'10.1.1.5'}")
            << "SELECT (SELECT count(*) FROM dp_wall_window WHERE id = 5) + (SELECT count(*) FROM dp_matrix_window "
               "WHERE id = 5)"
            << "" << 0 << 0 << "" << QStringList{"0"};
        QTest::newRow("openwindow lacking suburl")
            << none
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,'url':'rtsp://10.0.0.5/main',"
                 "'type':3,'level':4,'wallid':1,'walltype':1}")
            << "SELECT count(*) FROM dp_wall_window WHERE id = 5" << "" << 0 << 0 << "" << QStringList{"0"};
        QTest::newRow("openwindow lacking wallid")
            << none
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,'url':'rtsp://10.0.0.5/main',"
                 "'suburl':'','type':3,'level':4,'walltype':1}")
            << "SELECT count(*) FROM dp_wall_window WHERE id = 5" << "" << 0 << 0 << "" << QStringList{"0"};

        QTest::newRow("wall closewindow") << none << q("{'cmd':'closewindow','id':2,'wallid':1,'walltype':1}")
                                          << kWallWindows << "signalCloseWindowProcess" << 1 << 1 << ""
                                          << QStringList{"1:1", "3:3"};
        QTest::newRow("closewindow lacking id")
            << none << q("{'cmd':'closewindow','wallid':1,'walltype':1}") << kWallWindows << "" << 0 << 0 << ""
            << QStringList{"1:1", "2:2", "3:3"};
        QTest::newRow("matrix closewindow")
            << none << q("{'cmd':'closewindow','id':1,'wallid':2,'walltype':0,'outputip':'10.1.1.5'}")
            << kMatrixWindows << "signalCloseWindowProcess" << 0 << 2 << "10.1.1.5"
            << QStringList{"10.1.1.6:1:1"};

        QTest::newRow("wall switchvideo")
            << none << q("{'cmd':'switchvideo','id':1,'stream':0,'wallid':1,'walltype':1}")
            << "SELECT id || ':' || stream_type FROM dp_wall_window WHERE wall_id = 1 ORDER BY id"
            << "signalSwitchVideoProcess" << 1 << 1 << "" << QStringList{"1:0", "2:1", "3:1"};
        QTest::newRow("matrix switchvideo")
            << none << q("{'cmd':'switchvideo','id':1,'stream':0,'wallid':2,'walltype':0,'outputip':'10.1.1.6'}")
            << kMatrixWindows << "signalSwitchVideoProcess" << 0 << 2 << "10.1.1.6"
            << QStringList{"10.1.1.5:1:1", "10.1.1.6:1:0"};
        QTest::newRow("switchvideo lacking stream")
            << none << q("{'cmd':'switchvideo','id':1,'wallid':1,'walltype':1}")
            << "SELECT stream_type FROM dp_wall_window WHERE wall_id = 1 AND id = 1" << "" << 0 << 0 << "" << QStringList{"1"};

        const QString wallRects = "SELECT id || ':' || left || ',' || top || ',' || width || ',' || height "
                                  "FROM dp_wall_window WHERE wall_id = 1 ORDER BY id";
        QTest::newRow("wall changewindow")
            << none << q("{'cmd':'changewindow','id':2,'x':5,'y':6,'width':700,'height':400,'wallid':1,'walltype':1}")
            << wallRects << "signalChangeWindowProcess" << 1 << 1 << ""
            << QStringList{"1:10,20,960,540", "2:5,6,700,400", "3:10,20,960,540"};
        QTest::newRow("matrix changewindow")
            << none
            << q("{'cmd':'changewindow','id':1,'x':5,'y':6,'width':700,'height':400,'wallid':2,'walltype':0,"
                 "'outputip':'10.1.1.5'}")
            << "SELECT ip || ':' || left || ',' || top || ',' || width || ',' || height FROM dp_matrix_window "
               "ORDER BY ip"
            << "signalChangeWindowProcess" << 0 << 2 << "10.1.1.5"
            << QStringList{"10.1.1.5:5,6,700,400", "10.1.1.6:10,20,960,540"};
        QTest::newRow("changewindow lacking height")
            << none << q("{'cmd':'changewindow','id':2,'x':5,'y':6,'width':700,'wallid':1,'walltype':1}")
            << "SELECT width FROM dp_wall_window WHERE wall_id = 1 AND id = 2" << "" << 0 << 0 << "" << QStringList{"960"};

        // The table comes first: the receiver already sees the windows gone.
        QTest::newRow("wall clearwindows")
            << none << q("{'cmd':'clearwindows','wallid':1,'walltype':1}")
            << "SELECT (SELECT count(*) FROM dp_wall_window) || '/' || (SELECT count(*) FROM dp_matrix_window)"
            << "signalClearWindowsProcess" << 1 << 1 << "" << QStringList{"0/2"};
        QTest::newRow("matrix clearwindows")
            << none << q("{'cmd':'clearwindows','wallid':2,'walltype':0,'outputip':'10.1.1.6'}") << kMatrixWindows
            << "signalClearWindowsProcess" << 0 << 2 << "10.1.1.6" << QStringList{"10.1.1.5:1:1"};

        QTest::newRow("wall openaudio")
            << wallAudioOn
            << q("{'cmd':'openaudio','type':3,'vol':60,'url':'rtsp://10.0.0.6/cam','id':2,'b_server':0,"
                 "'ip':'10.0.0.8','wallid':1,'walltype':1,'outputip':'10.1.1.5'}")
            << wallAudio << "signalOpenAudioProcess" << 1 << 1 << ""
            << QStringList{"1||2|60|0|0|1|69f860b62e27746f88aef77ceef14f86|rtsp://10.0.0.6/cam|0|0|10.0.0.8"};
        QTest::newRow("matrix openaudio without id")
            << matrixAudioOn
            << q("{'cmd':'openaudio','type':3,'vol':60,'url':'rtsp://10.0.0.6/cam','wallid':2,'walltype':0,"
                 "'outputip':'10.1.1.6'}")
            << matrixAudio << "signalOpenAudioProcess" << 0 << 2 << "10.1.1.6"
            << QStringList{"2|10.1.1.5|3|70|1|40|1|old|rtsp://old|2|1|10.0.0.1",
                           "2|10.1.1.6|-1|60|0|0|1|69f860b62e27746f88aef77ceef14f86|rtsp://10.0.0.6/cam|0|0|"};
        QTest::newRow("openaudio lacking url")
            << wallAudioOn << q("{'cmd':'openaudio','type':3,'vol':60,'wallid':1,'walltype':1}") << wallAudio << ""
            << 0 << 0 << "" << QStringList{"1||3|70|1|40|1|old|rtsp://old|2|1|10.0.0.1"};
        QTest::newRow("wall adjustaudio")
            << wallAudioOn << q("{'cmd':'adjustaudio','vol':30,'wallid':1,'walltype':1}") << wallAudio
            << "signalAdjustAudioProcess" << 1 << 1 << "" << QStringList{"1||3|30|1|40|1|old|rtsp://old|2|1|10.0.0.1"};
        QTest::newRow("matrix adjustaudio")
            << matrixAudioOn << q("{'cmd':'adjustaudio','vol':30,'wallid':2,'walltype':0,'outputip':'10.1.1.5'}")
            << matrixAudio << "signalAdjustAudioProcess" << 0 << 2 << "10.1.1.5"
            << QStringList{"2|10.1.1.5|3|30|1|40|1|old|rtsp://old|2|1|10.0.0.1",
                           "2|10.1.1.6|3|70|1|40|1|old|rtsp://old|2|1|10.0.0.1"};
        QTest::newRow("wall closeaudio")
            << wallAudioOn << q("{'cmd':'closeaudio','wallid':1,'walltype':1}") << wallAudio
            << "signalCloseAudioProcess" << 1 << 1 << "" << QStringList{"1||-1|70|1|40|0|||0|0|"};
        QTest::newRow("matrix closeaudio")
            << matrixAudioOn << q("{'cmd':'closeaudio','wallid':2,'walltype':0,'outputip':'10.1.1.6'}")
            << matrixAudio << "signalCloseAudioProcess" << 0 << 2 << "10.1.1.6"
            << QStringList{"2|10.1.1.5|3|70|1|40|1|old|rtsp://old|2|1|10.0.0.1", "2|10.1.1.6|-1|70|1|40|0|||0|0|"};

        QTest::newRow("updatewinlevel, list not an array")
            << none << q("{'cmd':'updatewinlevel','list':{'id':1,'level':9},'wallid':1,'walltype':1}") << kWallWindows
            << "" << 0 << 0 << "" << QStringList{"1:1", "2:2", "3:3"};
        QTest::newRow("updatewinlevel, one object lacking level")
            << none
            << q("{'cmd':'updatewinlevel','list':[{'id':1,'level':9},{'id':2},{'id':3,'level':7},5,'x'],"
                 "'wallid':1,'walltype':1}")
            << kWallWindows << "signalSyncUpdateWinLevelProcess" << 1 << 1 << "" << QStringList{"1:9", "2:2", "3:7"};
        QTest::newRow("matrix updatewinlevel changes no table")
            << none
            << q("{'cmd':'updatewinlevel','list':[{'id':1,'level':9}],'wallid':2,'walltype':0,'outputip':'10.1.1.5'}")
            << "SELECT ip || ':' || level FROM dp_matrix_window ORDER BY ip" << "signalSyncUpdateWinLevelProcess" << 0
            << 2 << "10.1.1.5" << QStringList{"10.1.1.5:1", "10.1.1.6:1"};

        // Scenes: the table first, then the signal, whose address stays empty.
        const QString wallScenes = "SELECT id || ':' || name || ':' || (SELECT count(*) FROM dp_wall_scene_window w "
                                   "WHERE w.wall_id = s.wall_id AND w.scene_id = s.id) FROM dp_wall_scene s "
                                   "WHERE wall_id = 1 ORDER BY id";
        const QString matrixScenes = "SELECT id || ':' || name || ':' || (SELECT count(*) FROM dp_matrix_scene_window w "
                                     "WHERE w.wall_id = s.wall_id AND w.scene_id = s.id) FROM dp_matrix_scene s "
                                     "WHERE wall_id = 2 ORDER BY id";
        const QString oldWallScene = "INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (4, 'Old', 0, 1), "
                                     "(6, 'Other', 0, 1)";
        const QString oldMatrixScene = "INSERT INTO dp_matrix_scene (id, name, user_id, wall_id) VALUES (4, 'Old', 0, 2), "
                                       "(6, 'Other', 0, 2)";
        QTest::newRow("wall savescene replaces the scene")
            << oldWallScene << q("{'cmd':'savescene','id':4,'name':'Morning','wallid':1,'walltype':1}") << wallScenes
            << "signalSaveSceneProcess" << 1 << 1 << "" << QStringList{"4:Morning:3", "6:Other:0"};
        QTest::newRow("matrix savescene")
            << none << q("{'cmd':'savescene','id':4,'name':'Morning','wallid':2,'walltype':0,'outputip':'10.1.1.5'}")
            << matrixScenes << "signalSaveSceneProcess" << 0 << 2 << "" << QStringList{"4:Morning:2"};
        QTest::newRow("savescene, name cut to 63 bytes")
            << none
            << q("{'cmd':'savescene','id':4,'name':'0123456789012345678901234567890123456789012345678901234567890123456789',"
                 "'wallid':1,'walltype':1}")
            << "SELECT length(name) FROM dp_wall_scene WHERE wall_id = 1" << "signalSaveSceneProcess" << 1 << 1 << ""
            << QStringList{"63"};
        // Cut at the last whole character: 1 + 20 x 3 and 2 + 20 x 3 bytes, valid UTF-8.
        const QString zhong30(30, QChar(0x4E2D));
        const QString zhong20(20, QChar(0x4E2D));
        const QString nameCheck = QString("SELECT length(CAST(name AS BLOB)) || ':' || (name = '%1') "
                                          "FROM dp_wall_scene WHERE wall_id = 1");
        QTest::newRow("savescene, a + 30 x 3-byte name cut to 61 bytes")
            << none << q(("{'cmd':'savescene','id':4,'name':'a" + zhong30 + "','wallid':1,'walltype':1}").toUtf8().constData())
            << nameCheck.arg("a" + zhong20) << "signalSaveSceneProcess" << 1 << 1 << "" << QStringList{"61:1"};
        QTest::newRow("savescene, ab + 30 x 3-byte name cut to 62 bytes")
            << none << q(("{'cmd':'savescene','id':4,'name':'ab" + zhong30 + "','wallid':1,'walltype':1}").toUtf8().constData())
            << nameCheck.arg("ab" + zhong20) << "signalSaveSceneProcess" << 1 << 1 << "" << QStringList{"62:1"};
        QTest::newRow("savescene lacking name") << oldWallScene << q("{'cmd':'savescene','id':4,'wallid':1,'walltype':1}")
                                                << wallScenes << "" << 0 << 0 << "" << QStringList{"4:Old:0", "6:Other:0"};
        QTest::newRow("wall deletescene")
            << oldWallScene << q("{'cmd':'deletescene','id':4,'wallid':1,'walltype':1}") << wallScenes
            << "signalDeleteSceneProcess" << 1 << 1 << "" << QStringList{"6:Other:0"};
        QTest::newRow("matrix deletescene")
            << oldMatrixScene << q("{'cmd':'deletescene','id':6,'wallid':2,'walltype':0}") << matrixScenes
            << "signalDeleteSceneProcess" << 0 << 2 << "" << QStringList{"4:Old:0"};
        QTest::newRow("wall clearscenes") << oldWallScene << q("{'cmd':'clearscenes','wallid':1,'walltype':1}")
                                          << wallScenes << "signalClearScenesProcess" << 1 << 1 << "" << empty;
        QTest::newRow("matrix clearscenes") << oldMatrixScene << q("{'cmd':'clearscenes','wallid':2,'walltype':0}")
                                            << matrixScenes << "signalClearScenesProcess" << 0 << 2 << "" << empty;
        QTest::newRow("wall syncscene") << oldWallScene
                                        << q("{'cmd':'syncscene','id':4,'name':'Copied','wallid':1,'walltype':1}")
                                        << wallScenes << "signalSyncSceneProcess" << 1 << 1 << ""
                                        << QStringList{"4:Copied:0", "6:Other:0"};
        QTest::newRow("matrix syncscene") << none
                                          << q("{'cmd':'syncscene','id':4,'name':'Copied','wallid':2,'walltype':0}")
                                          << matrixScenes << "signalSyncSceneProcess" << 0 << 2 << ""
                                          << QStringList{"4:Copied:0"};
        // Calling a scene makes its saved window the only live one.
        QTest::newRow("wall callscene")
            << "INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (4, 'S', 0, 1); "
               "INSERT INTO dp_wall_scene_window (id, wall_id, scene_id, user_id, level) VALUES (9, 1, 4, 0, 5)"
            << q("{'cmd':'callscene','id':4,'wallid':1,'walltype':1}") << kWallWindows << "signalCallSceneProcess" << 1
            << 1 << "" << QStringList{"9:5"};
        QTest::newRow("matrix callscene")
            << "INSERT INTO dp_matrix_scene (id, name, user_id, wall_id) VALUES (4, 'S', 0, 2); "
               "INSERT INTO dp_matrix_scene_window (id, wall_id, scene_id, ip, user_id, level) "
               "VALUES (9, 2, 4, '10.1.1.6', 0, 5)"
            << q("{'cmd':'callscene','id':4,'wallid':2,'walltype':0,'outputip':'10.1.1.5'}") << kMatrixWindows
            << "signalCallSceneProcess" << 0 << 2 << "" << QStringList{"10.1.1.6:9:0"};

        const QString wallSceneWindow =
            QString("SELECT scene_id || '|' || %1 FROM dp_wall_scene_window WHERE wall_id = 1").arg(windowRowText());
        QTest::newRow("wall syncscenevideo")
            << none
            << q("{'cmd':'syncscenevideo','id':2,'sceneid':4,'x':1,'y':2,'width':3,'height':4,'type':5,'stream':1,"
                 "'protocol':2,'devid':6,'url':'rtsp://10.0.0.5/main','suburl':'rtsp://10.0.0.5/sub','b_server':1,"
                 "'level':8,'ip':'10.0.0.9','wallid':1,'walltype':1}")
            << wallSceneWindow << "" << 0 << 0 << "" << QStringList{"4|2|1|0|1|2|3|4|6|0|bdc4dddb0e56002b771a9253c2d66861|5|rtsp://10.0.0.5/main|"
                           "rtsp://10.0.0.5/sub|1|1|2|1|"};
        QTest::newRow("matrix syncscenevideo")
            << none
            << q("{'cmd':'syncscenevideo','id':2,'sceneid':4,'x':1,'y':2,'width':3,'height':4,'type':5,'stream':1,"
                 "'protocol':2,'devid':6,'url':'rtsp://10.0.0.5/main','suburl':'','source_id':'cam-2',"
                 "'wallid':2,'walltype':0,'outputip':'10.1.1.6'}")
            << QString("SELECT scene_id || '|' || ip || '|' || %1 FROM dp_matrix_scene_window").arg(windowRowText())
            << "" << 0 << 0 << "" << QStringList{"4|10.1.1.6|2|2|0|1|2|3|4|6|0|cam-2|5|rtsp://10.0.0.5/main||1|1|2|0|"};
        QTest::newRow("syncscenevideo lacking devid")
            << none
            << q("{'cmd':'syncscenevideo','id':2,'sceneid':4,'x':1,'y':2,'width':3,'height':4,'type':5,'stream':1,"
                 "'protocol':2,'url':'rtsp://10.0.0.5/main','suburl':'','wallid':1,'walltype':1}")
            << "SELECT count(*) FROM dp_wall_scene_window" << "" << 0 << 0 << "" << QStringList{"0"};
        QTest::newRow("wall syncsceneaudio, only the keys an audio row needs")
            << none
            << q("{'cmd':'syncsceneaudio','wallid':1,'walltype':1,'id':2,'sceneid':4,'type':3,'protocol':1,"
                 "'url':'rtsp://10.0.0.6/cam','vol':55,'status':1}")
            << QString("SELECT scene_id || '|' || %1 FROM dp_wall_scene_audiostate").arg(audioRowText()) << "" << 0
            << 0 << "" << QStringList{"4|1||2|55|0|0|1|69f860b62e27746f88aef77ceef14f86|rtsp://10.0.0.6/cam|1|0|"};
        QTest::newRow("matrix syncsceneaudio")
            << none
            << q("{'cmd':'syncsceneaudio','wallid':2,'walltype':0,'id':2,'sceneid':4,'type':3,'protocol':1,"
                 "'url':'rtsp://10.0.0.6/cam','outputip':'10.1.1.5'}")
            << QString("SELECT scene_id || '|' || %1 FROM dp_matrix_scene_audiostate").arg(audioRowText()) << ""
            << 0 << 0 << "" << QStringList{"4|2|10.1.1.5|2|0|0|0|0|69f860b62e27746f88aef77ceef14f86|rtsp://10.0.0.6/cam|1|0|"};
        QTest::newRow("syncsceneaudio lacking protocol")
            << none
            << q("{'cmd':'syncsceneaudio','wallid':1,'walltype':1,'id':2,'sceneid':4,'type':3,'url':'rtsp://a'}")
            << "SELECT count(*) FROM dp_wall_scene_audiostate" << "" << 0 << 0 << "" << QStringList{"0"};
        QTest::newRow("syncscenefinish") << none << q("{'cmd':'syncscenefinish','wallid':2,'walltype':0}")
                                         << "SELECT count(*) FROM dp_matrix_scene" << "signalSyncSceneFinishProcess"
                                         << 0 << 2 << "" << QStringList{"0"};

        // Dropped before any handler runs, and messages no handler takes.
        const char closeTwo[] = "{'cmd':'closewindow','id':2,'wallid':1,'walltype':1%1}";
        const auto closeWith = [&](const char *extra) { return q(qPrintable(QString(closeTwo).arg(extra))); };
        const QStringList all{"1:1", "2:2", "3:3"};
        QTest::newRow("non-zero code") << none << closeWith(",'code':3") << kWallWindows << "" << 0 << 0 << ""
                                       << all;
        QTest::newRow("code 0 runs") << none << closeWith(",'code':0") << kWallWindows << "signalCloseWindowProcess"
                                     << 1 << 1 << "" << QStringList{"1:1", "3:3"};
        QTest::newRow("code that is no number runs")
            << none << closeWith(",'code':'3'") << kWallWindows << "signalCloseWindowProcess" << 1 << 1 << "" << QStringList{"1:1", "3:3"};
        QTest::newRow("cmd that is no text")
            << none << q("{'cmd':5,'id':2,'wallid':1,'walltype':1}") << kWallWindows << "" << 0 << 0 << "" << all;
        QTest::newRow("no cmd") << none << q("{'id':2,'wallid':1,'walltype':1}") << kWallWindows << "" << 0 << 0 << ""
                                << all;
        QTest::newRow("array body") << none << q("[{'cmd':'closewindow','id':2,'wallid':1,'walltype':1}]")
                                    << kWallWindows << "" << 0 << 0 << "" << all;
        QTest::newRow("no JSON") << none << QByteArray("{\"cmd\":\"closewindow\",\"id\":2,") << kWallWindows << ""
                                 << 0 << 0 << "" << all;
        QTest::newRow("text ends at a zero byte")
            << none << q("{'cmd':'closewindow','id':2,'wallid':1,'walltype':1}") + QByteArray("\0garbage", 8)
            << kWallWindows << "signalCloseWindowProcess" << 1 << 1 << "" << QStringList{"1:1", "3:3"};
        QTest::newRow("unknown cmd") << none << q("{'cmd':'dropwall','id':2,'wallid':1,'walltype':1}")
                                     << kWallWindows << "" << 0 << 0 << "" << all;
    }
    void handlers()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, message);
        QFETCH(QString, probe);
        QFETCH(QString, signal);
        QFETCH(int, wallType);
        QFETCH(int, wallId);
        QFETCH(QString, ip);
        QFETCH(QStringList, after);

        if (!setup.isEmpty())
            QCOMPARE(m_db->mainExec(setup), 0);
        m_receiver.probeSql = probe;
        send(message);
        QVERIFY(dbMutexFree());
        if (signal.isEmpty()) {
            QCOMPARE(signalNames(), QStringList());
        } else {
            QCOMPARE(signalNames(), QStringList{signal});
            const Call &call = m_receiver.calls.first();
            QCOMPARE(call.wallType, wallType);
            QCOMPARE(call.wallId, wallId);
            QCOMPARE(call.ip, ip);
            // The view hears of the change once it is stored.
            QCOMPARE(call.probe, after);
            // The receiver gets the message itself.
            QCOMPARE(call.obj, QJsonDocument::fromJson(QByteArray(message.constData())).object());
        }
        QCOMPARE(rows(probe), after);
    }

    void sceneCopyRun_data()
    {
        QTest::addColumn<int>("wallType");
        QTest::addColumn<int>("wallId");
        QTest::addColumn<QString>("prefix"); // of the scene tables
        QTest::newRow("wall") << 1 << 1 << "dp_wall";
        QTest::newRow("matrix") << 0 << 2 << "dp_matrix";
    }
    void sceneCopyRun()
    {
        QFETCH(int, wallType);
        QFETCH(int, wallId);
        QFETCH(QString, prefix);
        QCOMPARE(m_db->mainExec(QString("INSERT INTO %1_scene (id, name, user_id, wall_id) VALUES (8, 'Stale', 0, %2)")
                                    .arg(prefix)
                                    .arg(wallId)),
                 0);
        const QString keys = QString("'wallid':%1,'walltype':%2,'outputip':'10.1.1.5'").arg(wallId).arg(wallType);
        const auto msg = [&](const char *body) { return q(qPrintable(QString(body).arg(keys))); };
        send(msg("{'cmd':'clearscenes',%1}"));
        for (int scene : {1, 2}) {
            send(q(qPrintable(QString("{'cmd':'syncscene','id':%1,'name':'Scene %1',%2}").arg(scene).arg(keys))));
            for (int win : {1, 2})
                send(q(qPrintable(QString("{'cmd':'syncscenevideo','id':%1,'sceneid':%2,'x':0,'y':0,'width':960,"
                                          "'height':540,'type':1,'stream':0,'protocol':0,'devid':%1,"
                                          "'url':'rtsp://10.0.0.%1/main','suburl':'',%3}")
                                      .arg(win)
                                      .arg(scene)
                                      .arg(keys))));
            send(q(qPrintable(QString("{'cmd':'syncsceneaudio','id':1,'sceneid':%1,'type':1,'protocol':0,"
                                      "'url':'rtsp://10.0.0.1/main','vol':50,'status':1,%2}")
                                  .arg(scene)
                                  .arg(keys))));
        }
        send(msg("{'cmd':'syncscenefinish',%1}"));

        QCOMPARE(signalNames(), (QStringList{"signalClearScenesProcess", "signalSyncSceneProcess",
                                             "signalSyncSceneProcess", "signalSyncSceneFinishProcess"}));
        const Call &finish = m_receiver.calls.last();
        QCOMPARE(finish.wallType, wallType);
        QCOMPARE(finish.wallId, wallId);
        QCOMPARE(finish.ip, QString());
        QCOMPARE(rows(QString("SELECT id || ':' || name FROM %1_scene ORDER BY id").arg(prefix)),
                 (QStringList{"1:Scene 1", "2:Scene 2"}));
        QCOMPARE(rows(QString("SELECT scene_id || ':' || id || ':' || input_id || ':' || media_url FROM "
                              "%1_scene_window WHERE wall_id = %2 ORDER BY scene_id, id")
                          .arg(prefix)
                          .arg(wallId)),
                 (QStringList{"1:1:1:rtsp://10.0.0.1/main", "1:2:2:rtsp://10.0.0.2/main", "2:1:1:rtsp://10.0.0.1/main",
                              "2:2:2:rtsp://10.0.0.2/main"}));
        QCOMPARE(rows(QString("SELECT scene_id || ':' || win_id || ':' || volume FROM %1_scene_audiostate "
                              "WHERE wall_id = %2 ORDER BY scene_id")
                          .arg(prefix)
                          .arg(wallId)),
                 (QStringList{"1:1:50", "2:1:50"}));
        // The copy can be called like a scene saved here.
        m_receiver.calls.clear();
        send(msg("{'cmd':'callscene','id':2,%1}"));
        QCOMPARE(signalNames(), QStringList{"signalCallSceneProcess"});
    }

    // The message is logged after its handler (also when no handler takes it), with the
    // credentials in addresses hidden.
    void messageIsLoggedWithCredentialsMasked()
    {
        LogCapture log;
        send(q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,"
               "'url':'rtsp://admin:pa55@10.0.0.5/main','suburl':'rtsp://admin:pa55@10.0.0.5/sub','type':3,"
               "'level':4,'wallid':1,'walltype':1}"));
        send(q("{'cmd':'nosuchcmd','url':'rtmp://u:p@h/x'}"));
        send(q("{'cmd':'openwindow','code':1,'url':'rtsp://v:w@h/x'}"));
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), q("{'cmd':'openwindow','devid':7,'height':4,'id':5,'level':4,"
                                "'suburl':'rtsp://***@10.0.0.5/sub','type':3,'url':'rtsp://***@10.0.0.5/main',"
                                "'wallid':1,'walltype':1,'width':3,'x':1,'y':2}"));
        QCOMPARE(lines.at(1), q("{'cmd':'nosuchcmd','url':'rtmp://***@h/x'}"));
        // What is stored keeps the address whole.
        QCOMPARE(rows("SELECT media_url FROM dp_wall_window WHERE id = 5"),
                 QStringList{"rtsp://admin:pa55@10.0.0.5/main"});
    }

    void repliesAreOnlyLogged_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("keep-alive") << q("{'cmd':'keepalive','code':0}") << "keepalive 127.0.0.40";
        QTest::newRow("rejected") << q("{'cmd':'openwindow','code':3}")
                                  << "processJsonRespData json error code, cmd is openwindow";
        QTest::newRow("accepted") << q("{'cmd':'closewindow','code':0}") << "cmd closewindow 127.0.0.40";
        QTest::newRow("no code") << q("{'cmd':'savescene'}") << "cmd savescene 127.0.0.40";
        QTest::newRow("not an object") << q("['keepalive']") << "processJsonRespData json error";
        QTest::newRow("no JSON") << QByteArray("{\"cmd\"") << "processJsonRespData json error";
        QTest::newRow("cmd no text") << q("{'cmd':1,'code':0}") << "processJsonRespData json error cmd";
        QTest::newRow("no cmd") << q("{'code':0}") << "processJsonRespData json error cmd";
        QTest::newRow("cmd with a line break") << q("{'cmd':'a\\nb','code':0}") << "cmd a\\x0Ab 127.0.0.40";
    }
    void repliesAreOnlyLogged()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        LogCapture log;
        manager()->processJsonRespData(kPeer, body.constData(), body.size());
        QCOMPARE(log.lines(), QStringList{line});
        QVERIFY(m_receiver.calls.isEmpty());
        QCOMPARE(rows(kWallWindows), (QStringList{"1:1", "2:2", "3:3"}));
    }

    // Frames as the receive loop hands them on.
    void routing_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("len");
        QTest::addColumn<QStringList>("expectedSignals");
        QTest::addColumn<QStringList>("log");
        const QByteArray close = q("{'cmd':'closewindow','id':2,'wallid':1,'walltype':1}");
        QTest::newRow("message") << WireBytes::framed(0x6300, close) << 72 << QStringList{"signalCloseWindowProcess"}
                                 << QStringList{close};
        QTest::newRow("reply") << WireBytes::framed(0x6301, close) << 72 << QStringList{} << QStringList{"cmd closewindow 127.0.0.40"};
        QTest::newRow("other command") << WireBytes::framed(0x6302, close) << 72 << QStringList{} << QStringList{};
        QTest::newRow("empty body") << WireBytes::framed(0x6300, "") << 20 << QStringList{} << QStringList{};
        QTest::newRow("body shorter than its length")
            << WireBytes::framed(0x6300, close).left(60) << 60 << QStringList{} << QStringList{};
        QTest::newRow("len shorter than the frame") << WireBytes::framed(0x6300, close) << 50 << QStringList{} << QStringList{};
        QTest::newRow("no whole header") << WireBytes::framed(0x6300, close).left(12) << 12 << QStringList{} << QStringList{};
    }
    void routing()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, len);
        QFETCH(QStringList, expectedSignals);
        QFETCH(QStringList, log);
        LogCapture capture;
        manager()->onProcessData(kPeer, frame, len);
        settleDatabaseWrites();
        QCOMPARE(signalNames(), expectedSignals);
        QCOMPARE(capture.lines(), log);
    }

    void updateDatabase_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("fetches");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1 << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 0 << 0;
    }
    void updateDatabase()
    {
        QFETCH(int, answer);
        QFETCH(int, pending);
        QFETCH(int, fetches);
        manager()->addManagerIp("127.0.0.41");
        manager()->addManagerIp("127.0.0.42");
        QSignalSpy a(manager()->peer("127.0.0.41"), &SyncTcpJsonDataProc::startFile);
        QSignalSpy b(manager()->peer("127.0.0.42"), &SyncTcpJsonDataProc::startFile);
        m_prompt.answer = QMessageBox::StandardButton(answer);
        send(q("{'cmd':'updatedatabase'}"));
        // Asked from the event loop, not from inside the handler.
        QCOMPARE(m_prompt.asked, 0);
        QTRY_COMPARE(m_prompt.asked, 1);
        QCOMPARE(m_prompt.title, QString("提示"));
        QCOMPARE(m_prompt.text, QString("有数据文件正在同步,是否立刻更新本机数据?"));
        QCOMPARE(m_prompt.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(m_prompt.defaultButton, QMessageBox::Yes);
        QCOMPARE(m_prompt.escapeButton, QMessageBox::No);
        QCOMPARE(manager()->updatePending(), pending);
        for (QSignalSpy *spy : {&a, &b}) {
            QCOMPARE(spy->count(), fetches);
            if (fetches)
                QCOMPARE(spy->first().first().toInt(), 2);
        }
        QVERIFY(m_receiver.calls.isEmpty());
    }

    // The keys that choose what a change acts on must be whole JSON numbers in int range;
    // anything else drops the message with one line, instead of acting on id 0.
    void targetKeysMustBeWholeInts_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wallid as text") << q("{'cmd':'clearwindows','wallid':'1','walltype':1}")
            << "wallid" << "is no whole number";
        QTest::newRow("wallid a fraction") << q("{'cmd':'clearwindows','wallid':1.5,'walltype':1}")
            << "wallid" << "is no whole number";
        QTest::newRow("wallid out of range") << q("{'cmd':'clearwindows','wallid':4294967297,'walltype':1}")
            << "wallid" << "is no whole number";
        QTest::newRow("wallid null") << q("{'cmd':'clearwindows','wallid':null,'walltype':1}")
            << "wallid" << "is no whole number";
        QTest::newRow("wallid true") << q("{'cmd':'clearwindows','wallid':true,'walltype':1}")
            << "wallid" << "is no whole number";
        QTest::newRow("walltype as text") << q("{'cmd':'clearwindows','wallid':1,'walltype':'1'}")
            << "walltype" << "is no whole number";
        QTest::newRow("walltype a fraction") << q("{'cmd':'clearwindows','wallid':1,'walltype':0.5}")
            << "walltype" << "is no whole number";
        QTest::newRow("id as text") << q("{'cmd':'closewindow','id':'1','wallid':1,'walltype':1}")
            << "id" << "is no whole number";
        QTest::newRow("id below int") << q("{'cmd':'closewindow','id':-2147483649,'wallid':1,'walltype':1}")
            << "id" << "is no whole number";
        QTest::newRow("id an object") << q("{'cmd':'closewindow','id':{'n':1},'wallid':1,'walltype':1}")
            << "id" << "is no whole number";
        QTest::newRow("openaudio id a fraction")
            << q("{'cmd':'openaudio','type':3,'vol':60,'url':'rtsp://a','id':2.25,'wallid':1,'walltype':1}") << "id"
            << "is no whole number";
        QTest::newRow("sceneid as text")
            << q("{'cmd':'syncscenevideo','id':1,'sceneid':'4','x':0,'y':0,'width':9,'height':9,'type':1,'stream':0,"
                 "'protocol':0,'devid':1,'url':'rtsp://a','suburl':'','wallid':1,'walltype':1}")
            << "sceneid" << "is no whole number";
        QTest::newRow("list id as text")
            << q("{'cmd':'updatewinlevel','list':[{'id':1,'level':9},{'id':'2','level':8}],'wallid':1,'walltype':1}")
            << "list.id" << "is no whole number";
        QTest::newRow("savescene id 1e10") << q("{'cmd':'savescene','id':1e10,'name':'x','wallid':1,'walltype':1}")
                                           << "id" << "is no whole number";
        // The window rectangle: every view builds a QRect of it, so its sums must stay in int.
        const auto windowMessage = [](const char *cmd, const char *rect) {
            return q(QByteArray("{'cmd':'") + cmd + "'," + rect +
                     ",'id':5,'sceneid':4,'devid':7,'url':'rtsp://10.0.0.5/main','suburl':'','type':3,'level':4,"
                     "'stream':0,'protocol':0,'wallid':1,'walltype':1}");
        };
        QTest::newRow("openwindow x 2147483000 + width 960")
            << windowMessage("openwindow", "'x':2147483000,'y':0,'width':960,'height':540") << "x"
            << "+ \"width\" leaves the int range";
        QTest::newRow("matrix openwindow y 2147483000 + height 960")
            << q("{'cmd':'openwindow','id':5,'x':0,'y':2147483000,'width':960,'height':960,'devid':7,"
                 "'url':'rtsp://10.0.0.5/main','suburl':'','type':3,'level':4,'wallid':2,'walltype':0,"
                 "'outputip':'10.1.1.5'}")
            << "y" << "+ \"height\" leaves the int range";
        QTest::newRow("openwindow x INT_MIN, width 0")
            << windowMessage("openwindow", "'x':-2147483648,'y':0,'width':0,'height':540") << "x"
            << "+ \"width\" leaves the int range";
        QTest::newRow("changewindow width INT_MIN")
            << windowMessage("changewindow", "'x':0,'y':0,'width':-2147483648,'height':540") << "width"
            << "is negative";
        QTest::newRow("changewindow height 1e300")
            << windowMessage("changewindow", "'x':0,'y':0,'width':960,'height':1e300") << "height"
            << "is no whole number";
        QTest::newRow("syncscenevideo x 1e300")
            << windowMessage("syncscenevideo", "'x':1e300,'y':0,'width':960,'height':540") << "x"
            << "is no whole number";
        QTest::newRow("syncscenevideo x 2147483000 + width 960")
            << windowMessage("syncscenevideo", "'x':2147483000,'y':0,'width':960,'height':540") << "x"
            << "+ \"width\" leaves the int range";
    }
    void targetKeysMustBeWholeInts()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        const QString everything = "SELECT (SELECT group_concat(id || ':' || level) FROM dp_wall_window) || '/' || "
                                   "(SELECT count(*) FROM dp_matrix_window) || '/' || "
                                   "(SELECT count(*) FROM dp_wall_scene) || '/' || "
                                   "(SELECT count(*) FROM dp_wall_scene_window) || '/' || "
                                   "(SELECT count(*) FROM dp_matrix_scene_window) || '/' || "
                                   "(SELECT group_concat(status) FROM dp_wall_audiostate)";
        const QStringList before = rows(everything);
        LogCapture log;
        send(message);
        QCOMPARE(rows(everything), before);
        QVERIFY(m_receiver.calls.isEmpty());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(QString("sync message dropped, \"%1\" %2").arg(key, reason)),
                 qPrintable(log.lines().first()));
    }
    // Whole numbers written as 2.0 or 1e0 are whole numbers.
    void targetKeysAsWholeFloats()
    {
        send(q("{'cmd':'closewindow','id':2.0,'wallid':1e0,'walltype':1.0}"));
        QCOMPARE(signalNames(), QStringList{"signalCloseWindowProcess"});
        QCOMPARE(rows(kWallWindows), (QStringList{"1:1", "3:3"}));
    }

    // A list longer than 1024 entries is cut with one log line; the entries kept are
    // stored together.
    void winLevelListIsCut()
    {
        QJsonArray list;
        for (int i = 0; i < 1500; ++i) {
            // Windows 1 and 2 near the start, window 3 past the cut.
            const int id = i == 0 ? 1 : i == 1 ? 2 : i == 1100 ? 3 : 100 + i;
            list.append(QJsonObject{{"id", id}, {"level", 40 + id}});
        }
        const QByteArray message =
            QJsonDocument(QJsonObject{{"cmd", "updatewinlevel"}, {"wallid", 1}, {"walltype", 1}, {"list", list}})
                .toJson(QJsonDocument::Compact);
        LogCapture log;
        send(message);
        QCOMPARE(rows(kWallWindows), (QStringList{"1:41", "2:42", "3:3"}));
        QCOMPARE(signalNames(), QStringList{"signalSyncUpdateWinLevelProcess"});
        QCOMPARE(log.count("updatewinlevel list of 1500 entries cut to 1024"), 1);
        QVERIFY(dbMutexFree());
    }

    // A long message is logged as its first 1 KB, escaped, with its size as received;
    // credentials in that part stay hidden. Texts are cut before the line is built, so a
    // 10 MB "url" costs its line little more than a short one.
    void longMessageLogLineIsCapped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tail");
        QTest::newRow("100 KB in a key of its own")
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,"
                 "'url':'rtsp://admin:pa55@10.0.0.5/main','suburl':'','type':3,'level':4,"
                 "'wallid':1,'walltype':1,'zz':'") +
                   QByteArray(100000, 'z') + q("'}")
            << "rtsp://***@10.0.0.5/main" << "zzz";
        QTest::newRow("10 MB url")
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,"
                 "'url':'rtsp://admin:pa55@10.0.0.5/") +
                   QByteArray(10 * 1024 * 1024, 'u') +
                   q("','suburl':'','type':3,'level':4,'wallid':1,'walltype':1}")
            << "rtsp://***@10.0.0.5/uuu" << "uuu";
        // Cut inside the user name: what follows the scheme is hidden.
        QTest::newRow("10 MB user name")
            << q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,"
                 "'url':'rtsp://") +
                   QByteArray(10 * 1024 * 1024, 'a') +
                   q(":pa55@10.0.0.5/main','suburl':'','type':3,'level':4,'wallid':1,'walltype':1}")
            << "'url':'rtsp://***'" << "'y':2}";
    }
    void longMessageLogLineIsCapped()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QFETCH(QString, tail);
        LogCapture log;
        send(message);
        QCOMPARE(log.lines().size(), 1);
        const QString line = log.lines().first();
        QVERIFY2(line.size() < 1100, qPrintable(QString::number(line.size())));
        QVERIFY(line.startsWith(q("{'cmd':'openwindow',")));
        QVERIFY2(line.contains(q(shown.toLatin1().constData())), qPrintable(line.left(200)));
        QVERIFY(!line.contains("pa55"));
        QVERIFY(!line.contains("aaa"));
        QVERIFY2(line.endsWith(QString("%1... (%2 bytes)")
                                   .arg(QString::fromLatin1(q(tail.toLatin1().constData())))
                                   .arg(message.size())),
                 qPrintable(line.right(40)));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window WHERE id = 5"), QStringList{"1"});
        if (message.size() < 1024 * 1024)
            return;

        // The cost of the line, measured in the same run: the same text as a command no
        // handler knows is parsed and logged only, and with a "code" it is parsed and
        // dropped unlogged. Each is the best of three, in CPU time of this thread (the
        // handling runs here, within the call), so that neither a first touch of fresh
        // memory nor a loaded machine taking the core away counts. Masking and writing out
        // all 10 MB for the line took some fifty times the parse; cut first, it costs one
        // more copy of the text.
        const auto guiWait = [](const QByteArray &text) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 3; ++i) {
                const qint64 startUs = threadCpuUs();
                send(text);
                best = qMin(best, threadCpuUs() - startUs);
            }
            return best / 1000;
        };
        const QByteArray opening = q("{'cmd':'openwindow',");
        QVERIFY(message.startsWith(opening));
        const qint64 parsed = guiWait(QByteArray(message).replace(0, opening.size(), q("{'code':1,'cmd':'openwindow',")));
        LogCapture unknownLog;
        const qint64 logged = guiWait(QByteArray(message).replace(0, opening.size(), q("{'cmd':'nocommand',")));
        QCOMPARE(unknownLog.lines().size(), 3);
        QVERIFY(unknownLog.lines().first().size() < 1100);
        qInfo("GUI thread CPU: parsed and dropped %lld ms, parsed and logged %lld ms", parsed, logged);
        QVERIFY2(logged <= 5 * parsed, qPrintable(QString("%1 ms against %2 ms").arg(logged).arg(parsed)));
    }

    // The whole road: a node sends changes and replies over the link, the header of the
    // first split 7 + 13, and they are stored, signalled and logged on this thread.
    void changesArriveOverTheLink()
    {
        SyncLinkTiming timing;
        timing.keepAliveMs = 600000;
        manager()->setTiming(timing);
        FakeManagementNode node("127.0.0.43");
        manager()->addManagerIp("127.0.0.43");
        manager()->start(0);
        QVERIFY(node.waitForConnections(1));
        LogCapture log;
        node.sendFrame(0x6300,
                       q("{'cmd':'openwindow','id':5,'x':1,'y':2,'width':3,'height':4,'devid':7,"
                         "'url':'rtsp://10.0.0.5/main','suburl':'','type':3,'level':4,'wallid':1,'walltype':1}"),
                       7);
        node.sendFrame(0x6301, q("{'cmd':'keepalive','code':0}"));
        node.sendFrame(0x6300, q("{'cmd':'closewindow','id':1,'wallid':1,'walltype':1}"), 25);
        QTRY_COMPARE_WITH_TIMEOUT(signalNames().size(), 2, kHangGuardMs);
        QCOMPARE(signalNames(), (QStringList{"signalOpenWindowProcess", "signalCloseWindowProcess"}));
        QCOMPARE(rows(kWallWindows), (QStringList{"2:2", "3:3", "5:4"}));
        QVERIFY(log.contains("keepalive 127.0.0.43"));
        QCOMPARE(node.acceptedCount(), 1);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSyncMessages, QCoreApplication)
#include "tst_syncmessages.moc"
