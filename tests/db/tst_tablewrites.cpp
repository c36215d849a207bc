// The write serials of the main database's tables: every road that writes a table moves
// its serial (whole-table deletes, copies from saved rows, batches, a replaced file,
// another main file), reads and writes of other tables do not.
#include "db/dbconnection.h"
#include "db/dbfilereplace.h"
#include "db/dboperation.h"
#include "db/matrixwindowtable.h"
#include "db/tablewrites.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "peerdbfiles.h"
#include "wallrows.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

using namespace SQLiteDB;

namespace {

// Runs one statement on the main connection as the table classes do.
bool runOnMain(const std::string &sql)
{
    DbOperation op;
    return op.isOpen() && Statement(op.db(), sql).run() == 0 && DB_FINISH(op, 4) == 0;
}

} // namespace

class TestTableWrites : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;
    QTemporaryDir m_peer;

    // Wall 1 (2 x 2, cell (0, 0) bound to 10.0.0.1) with windows 1 and 2, its hidden
    // copy saved; matrix 2 with one window on 10.0.1.1.
    void buildRows()
    {
        WallData wall = wall2x2(1);
        QCOMPARE(WallTable().insertOne(&wall), 0);
        QCOMPARE(WallNodeTable().addWallNode(1, "10.0.0.1", 0, 0), 0);
        const WindowInfo one = windowInfo(1, 1, 1, "src-1");
        const WindowInfo two = windowInfo(2, 1, 2, "src-2");
        QCOMPARE(WallWindowTable().Create_Window(&one), 0);
        QCOMPARE(WallWindowTable().Create_Window(&two), 0);
        QCOMPARE(WallHideWindowTable().saveWindows(1), 0);
        QCOMPARE(addMatrix(2, {"10.0.1.1"}), 0);
        WindowInfo m = windowInfo(1, 2, 1, "src-1");
        std::strcpy(m.ip, "10.0.1.1");
        QCOMPARE(MatrixWindowTable().Create_Window(&m), 0);
    }

    std::map<QString, std::function<bool()>> actions()
    {
        return {
            {"create window", [] { const WindowInfo w = windowInfo(3, 1, 3); return WallWindowTable().Create_Window(&w) == 0; }},
            {"move window",
             [] {
                 WindowInfo w = windowInfo(1, 1, 1, "src-1");
                 w.left = 77;
                 return WallWindowTable().Modify_Window_Rect(&w) == 0;
             }},
            {"close window", [] { return WallWindowTable().Delete_Window(1, 1, 0) == 0; }},
            {"clear wall", [] { return WallWindowTable().Clear_Wall_Windows(1) == 0; }},
            {"delete every row", [] { return runOnMain("DELETE FROM dp_wall_window"); }},
            {"restore hidden wall", [] { return WallHideWindowTable().callWindows(1) == 0; }},
            {"write in a batch",
             [] {
                 DbBatch batch;
                 const WindowInfo w = windowInfo(4, 1, 4);
                 return batch.isOpen() && WallWindowTable().Create_Window(&w) == 0 && batch.commit(__PRETTY_FUNCTION__, __LINE__) == 0;
             }},
            {"read windows",
             [] {
                 std::vector<WindowInfo> rows;
                 WallWindowTable().Get_Windows(1, 0, rows);
                 return WallWindowTable().Get_Sources_Windows({"src-1", "src-2"}, rows) == 0 && rows.size() == 4;
             }},
            {"save hidden copy", [] { return WallHideWindowTable().saveWindows(1) == 0; }},
            {"create matrix window",
             [] {
                 WindowInfo m = windowInfo(2, 2, 2);
                 std::strcpy(m.ip, "10.0.1.1");
                 return MatrixWindowTable().Create_Window(&m) == 0;
             }},
            {"bind node", [] { return WallNodeTable().addWallNode(1, "10.0.0.2", 0, 1) == 0; }},
            {"unbind node", [] { return WallNodeTable().unbind("10.0.0.1") == 0; }},
            {"replace the file",
             [this] {
                 const QString peer = m_peer.path() + "/peer.db";
                 QFile::remove(peer);
                 DatabaseReplacement file(mainDatabasePath(), DbSchema::Main);
                 return PeerDbFiles::makeFromMainSchema(peer, QString()) && file.prepareFrom(peer) && file.install() == 0;
             }},
        };
    }

private slots:
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        buildRows();
    }
    void cleanup()
    {
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    void serialMoves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("wallWindows");
        QTest::addColumn<bool>("matrixWindows");
        QTest::addColumn<bool>("wallNodes");

        QTest::newRow("create window") << "create window" << true << false << false;
        QTest::newRow("move window") << "move window" << true << false << false;
        QTest::newRow("close window") << "close window" << true << false << false;
        QTest::newRow("clear wall") << "clear wall" << true << false << false;
        QTest::newRow("delete every row at once") << "delete every row" << true << false << false;
        QTest::newRow("restore hidden wall") << "restore hidden wall" << true << false << false;
        QTest::newRow("write in a batch") << "write in a batch" << true << false << false;
        QTest::newRow("read windows") << "read windows" << false << false << false;
        QTest::newRow("save hidden copy (reads the windows)") << "save hidden copy" << false << false << false;
        QTest::newRow("create matrix window") << "create matrix window" << false << true << false;
        QTest::newRow("bind node") << "bind node" << false << false << true;
        QTest::newRow("unbind node") << "unbind node" << false << false << true;
        QTest::newRow("replace the file") << "replace the file" << true << true << true;
    }
    void serialMoves()
    {
        QFETCH(QString, action);
        QFETCH(bool, wallWindows);
        QFETCH(bool, matrixWindows);
        QFETCH(bool, wallNodes);

        const std::uint64_t wall = WallWindowTable().writeSerial();
        const std::uint64_t matrix = MatrixWindowTable().writeSerial();
        const std::uint64_t nodes = WallNodeTable().writeSerial();
        QVERIFY(actions().at(action)());
        QCOMPARE(WallWindowTable().writeSerial() != wall, wallWindows);
        QCOMPARE(MatrixWindowTable().writeSerial() != matrix, matrixWindows);
        QCOMPARE(WallNodeTable().writeSerial() != nodes, wallNodes);
        // Serials only grow.
        QVERIFY(WallWindowTable().writeSerial() >= wall);
    }

    // A file whose schema spells a table in upper case (which SQLite and the checked
    // replacement both accept) still moves the serial the readers ask for, whatever the
    // writing statement's own spelling.
    void tableSpelling_data()
    {
        QTest::addColumn<QString>("fileSpelling");
        QTest::addColumn<QString>("close");

        QTest::newRow("file DP_WALL_WINDOW, the client's statement") << "DP_WALL_WINDOW" << "client";
        QTest::newRow("file DP_WALL_WINDOW, statement Dp_Wall_Window") << "DP_WALL_WINDOW" << "DELETE FROM Dp_Wall_Window WHERE id = 1";
        QTest::newRow("file dp_wall_window, statement DP_WALL_WINDOW") << "dp_wall_window" << "DELETE FROM DP_WALL_WINDOW WHERE id = 1";
    }
    void tableSpelling()
    {
        QFETCH(QString, fileSpelling);
        QFETCH(QString, close);

        const QString peer = m_peer.path() + "/spelled.db";
        QFile::remove(peer);
        QVERIFY(QFile::copy(m_db->mainPath(), peer));
        if (fileSpelling != "dp_wall_window")
            QCOMPARE(TempDb::exec(peer, "ALTER TABLE dp_wall_window RENAME TO spelled_tmp;"
                                        "ALTER TABLE spelled_tmp RENAME TO " + fileSpelling),
                     0);
        DatabaseReplacement file(mainDatabasePath(), DbSchema::Main);
        QVERIFY2(file.prepareFrom(peer), qPrintable(file.problem()));
        QCOMPARE(file.install(), 0);
        QCOMPARE(m_db->mainRows("SELECT name FROM sqlite_master WHERE name LIKE 'dp_wall_window'"), QStringList{fileSpelling});

        const std::uint64_t wall = WallWindowTable().writeSerial();
        const std::uint64_t nodes = WallNodeTable().writeSerial();
        QVERIFY(close == "client" ? WallWindowTable().Delete_Window(1, 1, 0) == 0 : runOnMain(close.toStdString()));
        QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window WHERE id = 1"), QStringList{"0"});
        QVERIFY(WallWindowTable().writeSerial() > wall);
        QCOMPARE(WallNodeTable().writeSerial(), nodes);
    }

    // Another main file moves every serial, even before anything opens it.
    void otherMainFile()
    {
        const std::uint64_t wall = WallWindowTable().writeSerial();
        const std::uint64_t nodes = WallNodeTable().writeSerial();
        {
            const FreshDb other;
            QVERIFY(WallWindowTable().writeSerial() > wall);
            QVERIFY(WallNodeTable().writeSerial() > nodes);
        }
        const std::uint64_t back = WallWindowTable().writeSerial();
        QVERIFY(back > wall);
        QCOMPARE(WallWindowTable().writeSerial(), back);
    }
};

QTEST_GUILESS_MAIN(TestTableWrites)
#include "tst_tablewrites.moc"
