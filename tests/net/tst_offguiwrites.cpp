// The writes the poller and a page's first read make go through the database thread: an
// encoder's new stream attributes and a hidden state read from the tables open no
// connection on the GUI thread for the write, so another program holding the file
// neither holds that thread nor loses the write; both are stored once the file is free.
#include "db/dbconnection.h"
#include "db/hiddenstate.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "net/devsmantain.h"
#include "net/devsmantainproc.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "lockholder.h"
#include "sourcerows.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

// Another connection in a write transaction: others still read, nobody else writes.
class ReservedHold
{
public:
    explicit ReservedHold(const QString &path)
    {
        m_ok = sqlite3_open(QFile::encodeName(path).constData(), &m_db) == SQLITE_OK
               && sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReservedHold() { release(); }
    bool ok() const { return m_ok; }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

} // namespace

class TestOffGuiWrites : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(SQLiteDB::UserTable().insertAdmin(&admin), 0); // sources are granted to user 0
    }
    void cleanup()
    {
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // An encoder's attributes that change while another program holds the file: the GUI
    // thread opens nothing, the poller's copy shows them at once, the file once it is free.
    void encoderAttributesAreStoredByTheDatabaseThread()
    {
        const DataQRM_Source_DevInfo row = encoderChannelRow("enc-1", "encoder", "127.0.9.1");
        QCOMPARE(SQLiteDB::SourceTable().add(&row, 0), 0);
        DevsMantainTiming timing;
        // No query goes out within the test.
        timing.firstCycleMs = 3600 * 1000;
        DevsMantainProc stateProc(timing);
        DevsMantainJsonProc encoderProc(timing);
        DevsMantain poller(&stateProc, &encoderProc, timing);
        poller.loadEncoderList(-1);
        poller.startEncoderPoll();
        AllVencAttrNode node;
        std::strncpy(node.ip, "127.0.9.1", sizeof node.ip - 1);
        node.width = 1280;
        node.height = 720;
        node.fps = 25;
        node.sub_width = 640;
        node.sub_height = 360;
        {
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            const unsigned long long before = guiThreadOperations();
            poller.onEncoderSourceAttr(node);
            QCOMPARE(guiThreadOperations(), before);
            QCOMPARE(poller.sources()->front().width, 1280);
        }
        poller.stopEncoderPoll();
        settleDatabaseWrites();
        QCOMPARE(m_db->mainRows("SELECT width || 'x' || height || '@' || fps || ' ' || sub_width || 'x' || sub_height "
                                "FROM dp_source WHERE ip = '127.0.9.1'"),
                 QStringList{"1280x720@25 640x360"});
    }

    // A wall or matrix whose hidden state is read from its tables (no flag row yet) while
    // another program writes the file: the answer is right at once and stored once the
    // file is free.
    void derivedHiddenStateIsStoredByTheDatabaseThread_data()
    {
        QTest::addColumn<int>("wallType");
        QTest::newRow("wall") << 1;
        QTest::newRow("matrix") << 0;
    }
    void derivedHiddenStateIsStoredByTheDatabaseThread()
    {
        QFETCH(int, wallType);
        const QString prefix = wallType == 1 ? "dp_wall" : "dp_matrix";
        QCOMPARE(m_db->mainExec(QString("INSERT INTO %1_hide_window (id, wall_id, user_id, scene_id) "
                                        "VALUES (0, 3, 0, 0)").arg(prefix)),
                 0);
        {
            ReservedHold hold(m_db->mainPath());
            QVERIFY(hold.ok());
            QVERIFY(SQLiteDB::readHiddenState(wallType, 3));
        }
        settleDatabaseWrites();
        QCOMPARE(m_db->mainRows("SELECT \"key\" || '=' || value FROM dp_sys_config WHERE name = 'hidden_state'"),
                 QStringList{QString("%1_3=1").arg(wallType == 1 ? "wall" : "matrix")});
    }
};

QTEST_GUILESS_MAIN(TestOffGuiWrites)
#include "tst_offguiwrites.moc"
