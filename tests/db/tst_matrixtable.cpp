// Matrices: storing with the administrator's grant, the readers, the row/column update,
// deletion with every dependent row, and matrix writes that a busy file refuses.
#include "db/dboperation.h"
#include "db/hiddenstate.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixgridtable.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/usertable.h"
#include "dbtestcase.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QtTest>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

MatrixInfo matrix(int id, const char *name, int protocol = 0)
{
    MatrixInfo m;
    std::memset(&m, 0, sizeof m);
    m.id = id;
    std::strncpy(m.name, name, sizeof m.name - 1);
    m.sort = 2;
    m.row = 3;
    m.col = 4;
    m.place_id = 5;
    m.audio_mode = 6;
    m.protocol = protocol;
    return m;
}

bool sameMatrix(const MatrixInfo &a, const MatrixInfo &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestMatrixTable : public DbTestCase
{
    Q_OBJECT
private:
    void addAdmin() const
    {
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
    }
    QStringList matrixRows() const
    {
        return rows("SELECT id || '|' || name || '|' || sort || '|' || place_id || '|' || row || '|' || col || '|' || "
                    "audio_mode || '|' || protocol FROM dp_matrix ORDER BY rowid");
    }
    QStringList grants() const { return rows("SELECT user_id || '|' || wall_id FROM dp_user_matrix ORDER BY rowid"); }

private slots:
    void storedMatrixReadsBack()
    {
        addAdmin();
        const MatrixInfo stored = matrix(7, "矩阵 A", 9);
        QCOMPARE(MatrixTable().insertOne(stored), 0);
        QCOMPARE(matrixRows(), QStringList{"7|矩阵 A|2|5|3|4|6|9"});
        QCOMPARE(grants(), QStringList{"0|7"});

        // The lists leave protocol zero; getOne leaves the caller's value.
        const MatrixInfo withoutProtocol = matrix(7, "矩阵 A", 0);
        std::vector<MatrixInfo> all;
        QCOMPARE(MatrixTable().getAll(all), 0);
        QCOMPARE(all.size(), size_t(1));
        QVERIFY(sameMatrix(all[0], withoutProtocol));
        std::vector<MatrixInfo> list;
        QCOMPARE(MatrixTable().getList(3, list, 1), 0);
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(sameMatrix(list[0], withoutProtocol));

        MatrixInfo one = matrix(1, "a much longer name that must not survive", 42);
        QCOMPARE(MatrixTable().getOne(7, one), 0);
        QVERIFY(sameMatrix(one, matrix(7, "矩阵 A", 42)));
    }

    void storingOverAnExistingIdReplacesItAndItsGrants_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expectedGrants");
        QTest::newRow("admin") << true << QString() << 0 << QStringList{"0|1", "0|2"};
        QTest::newRow("no admin") << false << QString() << 0 << QStringList{"0|1"};
        QTest::newRow("admin, grant fails") << true << "dp_user_matrix" << SQLITE_CONSTRAINT << QStringList{"0|1", "3|2", "0|2"};
    }
    void storingOverAnExistingIdReplacesItAndItsGrants()
    {
        QFETCH(bool, admin);
        QFETCH(QString, failing);
        QFETCH(int, result);
        QFETCH(QStringList, expectedGrants);
        if (admin)
            addAdmin();
        QCOMPARE(exec("INSERT INTO dp_matrix (id, name) VALUES (1, 'one'), (2, 'old');"
             "INSERT INTO dp_user_matrix (user_id, wall_id) VALUES (0, 1), (3, 2), (0, 2)"), 0);
        if (!failing.isEmpty())
            QVERIFY(TempDb::makeTableFail(m_db->mainPath(), failing));
        StdoutCapture out;
        QCOMPARE(MatrixTable().insertOne(matrix(2, "new", 1)), result);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(matrixRows(), (QStringList{"1|one|0|0|0|0|0|0", "2|new|2|5|3|4|6|1"}));
        QCOMPARE(grants(), expectedGrants);
    }

    void failedMatrixInsertKeepsTheOldMatrix()
    {
        addAdmin();
        QCOMPARE(exec("INSERT INTO dp_matrix (id, name) VALUES (2, 'old'); INSERT INTO dp_user_matrix (user_id, wall_id) VALUES (4, 2)"), 0);
        // Only the insert fails; the deletes before it still run.
        QCOMPARE(exec("CREATE TRIGGER f BEFORE INSERT ON dp_matrix BEGIN SELECT RAISE(ABORT, 'made to fail'); END;"), 0);
        QCOMPARE(MatrixTable().insertOne(matrix(2, "new")), SQLITE_CONSTRAINT);
        QCOMPARE(matrixRows(), QStringList{"2|old|0|0|0|0|0|0"});
        QCOMPARE(grants(), QStringList{"4|2"});
    }

    void listsFollowStoredOrderAndAppend()
    {
        // The id is the table's row key, so stored order is id order, not the sort value.
        QCOMPARE(exec("INSERT INTO dp_matrix (id, name, sort) VALUES (3, 'c', 1), (1, 'a', 9), (2, 'b', 0)"), 0);
        std::vector<MatrixInfo> list{matrix(99, "held")};
        QCOMPARE(MatrixTable().getAll(list), 0);
        QCOMPARE(MatrixTable().getList(0, list, 0), 0);
        QCOMPARE(list.size(), size_t(7));
        const int expected[] = {99, 1, 2, 3, 1, 2, 3};
        for (std::size_t i = 0; i < list.size(); ++i)
            QCOMPARE(list[i].id, expected[i]);
    }

    void textsAreCutAndNullsReadEmpty()
    {
        QCOMPARE(exec(QStringLiteral("INSERT INTO dp_matrix (id, name) VALUES (1, '%1'), (2, NULL)").arg(QString(100, 'n'))), 0);
        MatrixInfo m = matrix(0, "kept name");
        QCOMPARE(MatrixTable().getOne(1, m), 0);
        QCOMPARE(QByteArray(m.name), QByteArray(63, 'n'));
        QCOMPARE(MatrixTable().getOne(2, m), 0);
        QCOMPARE(QByteArray(m.name), QByteArray());
    }

    void readersOfAnEmptyTable()
    {
        std::vector<MatrixInfo> list{matrix(99, "held")};
        QCOMPARE(MatrixTable().getAll(list), 8);
        QCOMPARE(MatrixTable().getList(0, list, 0), 8);
        QCOMPARE(list.size(), size_t(1));
        MatrixInfo kept = matrix(42, "kept", 3);
        QCOMPARE(MatrixTable().getOne(1, kept), 8);
        QVERIFY(sameMatrix(kept, matrix(42, "kept", 3)));
    }

    void readerWithoutItsTableReportsTheQuery_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("getAll") << "getAll";
        QTest::newRow("getList") << "getList";
        QTest::newRow("getOne") << "getOne";
    }
    void readerWithoutItsTableReportsTheQuery()
    {
        QFETCH(QString, operation);
        QCOMPARE(exec("DROP TABLE dp_matrix"), 0);
        std::vector<MatrixInfo> list;
        MatrixInfo m = matrix(1, "kept");
        StdoutCapture out;
        const int rc = operation == "getAll"    ? MatrixTable().getAll(list)
                       : operation == "getList" ? MatrixTable().getList(0, list, 0)
                                                : MatrixTable().getOne(1, m);
        QCOMPARE(rc, 8);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::MatrixTable::" + operation.toLatin1() + ':'));
        QVERIFY(text.contains("error:] SQL:SELECT id, name, sort, place_id, row, col, audio_mode FROM `dp_matrix`"));
        QVERIFY(text.endsWith("error:] prepare error ret : 1, \n"));
        QVERIFY(list.empty());
        QVERIFY(sameMatrix(m, matrix(1, "kept")));
    }

    void deleteRemovesEveryDependentRow()
    {
        const QStringList dependents{"dp_user_matrix",         "dp_matrix_scene",          "dp_matrix_scene_window",
                                     "dp_matrix_scene_audiostate", "dp_matrix_hide_window", "dp_matrix_hide_audiostate",
                                     "dp_matrix_window",       "dp_matrix_outputs",        "dp_matrix_outputs_grid",
                                     "dp_matrix_audiostate",   "dp_matrix_layout_window",  "dp_matrix_layout_audiostate",
                                     "dp_matrix_plan_scene",   "dp_matrix_plan",           "dp_matrix_output_osd"};
        QCOMPARE(exec("INSERT INTO dp_matrix (id) VALUES (1), (2)"), 0);
        for (const QString &table : dependents)
            QCOMPARE(exec(QStringLiteral("INSERT INTO %1 (wall_id) VALUES (1), (2), (1)").arg(table)), 0);

        // Hidden flags of both matrices and of the wall that shares the id 1.
        QCOMPARE(exec("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('hidden_state', 'matrix_1', '1'), "
                      "('hidden_state', 'matrix_2', '1'), ('hidden_state', 'wall_1', '1')"),
                 0);

        QCOMPARE(MatrixTable().deleteOne(1), 0);
        for (const QString &table : dependents)
            QCOMPARE(rows(QStringLiteral("SELECT group_concat(wall_id) FROM %1").arg(table)), QStringList{"2"});
        QCOMPARE(rows("SELECT group_concat(id) FROM dp_matrix"), QStringList{"2"});
        QCOMPARE(rows("SELECT group_concat(\"key\", ' ') FROM dp_sys_config WHERE name = 'hidden_state'"),
                 QStringList{"matrix_2 wall_1"});

        StdoutCapture out;
        QCOMPARE(MatrixTable().deleteOne(9), 0);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT group_concat(id) FROM dp_matrix"), QStringList{"2"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"1"});
    }

    void deleteGoesOnWithoutSomeDependentTables()
    {
        QCOMPARE(exec("INSERT INTO dp_matrix (id) VALUES (1); INSERT INTO dp_matrix_window (wall_id) VALUES (1);"
             "DROP TABLE dp_matrix_output_osd; DROP TABLE dp_matrix_layout_window"), 0);
        QCOMPARE(MatrixTable().deleteOne(1), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"0"});
    }

    void failedMatrixDeleteKeepsTheWhole()
    {
        addAdmin();
        QCOMPARE(MatrixTable().insertOne(matrix(1, "m")), 0);
        QCOMPARE(exec("INSERT INTO dp_matrix_outputs (wall_id, ip) VALUES (1, '10.0.0.5'); INSERT INTO dp_matrix_window (wall_id) VALUES (1)"), 0);
        QCOMPARE(SQLiteDB::storeHiddenState(0, 1, true), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix"));
        QCOMPARE(MatrixTable().deleteOne(1), 5);
        QVERIFY(SQLiteDB::readHiddenState(0, 1));
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix"), QStringList{"1"});
        QCOMPARE(grants(), QStringList{"0|1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"1"});
    }

    void updateDivSetsRowsAndColumns()
    {
        QCOMPARE(exec("INSERT INTO dp_matrix (id, row, col, name) VALUES (1, 1, 1, 'a'), (2, 1, 1, 'b')"), 0);
        QCOMPARE(MatrixTable().updateDiv(1, 2, 3), 0);
        QCOMPARE(rows("SELECT id || ':' || row || 'x' || col FROM dp_matrix ORDER BY id"), (QStringList{"1:2x3", "2:1x1"}));
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix"));
        QCOMPARE(MatrixTable().updateDiv(1, 9, 9), 4);
        QCOMPARE(rows("SELECT id || ':' || row || 'x' || col FROM dp_matrix ORDER BY id"), (QStringList{"1:2x3", "2:1x1"}));
    }

    void checkMatrixExistOnTheCallersConnection()
    {
        QCOMPARE(exec("INSERT INTO dp_matrix (id) VALUES (4)"), 0);
        QVERIFY(!MatrixTable().checkMatrixExist(nullptr, 4));
        DbOperation op;
        QVERIFY(op.isOpen());
        QVERIFY(MatrixTable().checkMatrixExist(op.db(), 4));
        QVERIFY(!MatrixTable().checkMatrixExist(op.db(), 5));
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        std::vector<MatrixInfo> list;
        MatrixInfo m = matrix(1, "m");
        QCOMPARE(MatrixTable().getAll(list), 1);
        QCOMPARE(MatrixTable().getList(0, list, 0), 1);
        QCOMPARE(MatrixTable().getOne(1, m), 1);
        QCOMPARE(MatrixTable().insertOne(m), 1);
        QCOMPARE(MatrixTable().deleteOne(1), 1);
        QCOMPARE(MatrixTable().updateDiv(1, 1, 1), 1);
        QVERIFY(dbMutexFree());
    }

    // While another process reads the file no matrix write can commit: each says so with
    // its failure code and a COMMIT line, and nothing is stored.
    void writesThatCannotCommitFail_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failure");
        for (const char *name : {"insertOne", "updateDiv", "bindOne", "inserDataList", "Create_Window",
                                 "Modify_Window_Rect", "saveWindows", "callWindows"})
            QTest::newRow(name) << name << 4;
        for (const char *name : {"deleteOne", "deleteNode", "Delete_Window", "Delete_Window ip", "Clear_Wall_Windows"})
            QTest::newRow(name) << name << 5;
        for (const char *name : {"updateAudioMode", "updateGrid", "updatePic", "deletePic", "updateMute", "updateOne"})
            QTest::newRow(name) << name << 6;
    }
    void writesThatCannotCommitFail()
    {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        addAdmin();
        QCOMPARE(MatrixTable().insertOne(matrix(1, "m")), 0);
        MatrixOutputInfo output;
        std::memset(&output, 0, sizeof output);
        output.wall_id = 1;
        std::strcpy(output.ip, "10.0.0.5");
        QCOMPARE(MatrixOutputTable().bindOne(output), 0);
        QCOMPARE(exec("INSERT INTO dp_matrix_window (id, wall_id, ip, left) VALUES (1, 1, '10.0.0.5', 5);"
             "INSERT INTO dp_matrix_outputs_grid (wall_id, ip, left) VALUES (1, '10.0.0.5', 7);"
             "INSERT INTO dp_matrix_hide_window (id, wall_id, ip) VALUES (2, 1, '10.0.0.5');"
             "INSERT INTO dp_matrix_hide_audiostate (wall_id, ip, volume) VALUES (1, '10.0.0.5', 30)"), 0);
        const char *snapshot =
            "SELECT (SELECT group_concat(id || name || row || col) FROM dp_matrix) || '/' ||"
            " (SELECT group_concat(user_id) FROM dp_user_matrix) || '/' ||"
            " (SELECT group_concat(ip || audio_mode || grid_mode || pic_path) FROM dp_matrix_outputs) || '/' ||"
            " (SELECT group_concat(left) FROM dp_matrix_outputs_grid) || '/' ||"
            " (SELECT group_concat(id || ',' || left) FROM dp_matrix_window) || '/' ||"
            " (SELECT group_concat(id) FROM dp_matrix_hide_window) || '/' ||"
            " (SELECT group_concat(volume) FROM dp_matrix_hide_audiostate) || '/' ||"
            " (SELECT group_concat(ip || volume || mute) FROM dp_matrix_audiostate)";
        const QStringList before = rows(snapshot);

        WindowInfo window;
        std::memset(&window, 0, sizeof window);
        window.id = 1;
        window.wall_id = 1;
        window.left = 99;
        std::strcpy(window.ip, "10.0.0.5");
        AudioStateInfo audio;
        std::memset(&audio, 0, sizeof audio);
        audio.wall_id = 1;
        audio.mute = 1;
        audio.volume = 7;
        std::strcpy(audio.ip, "10.0.0.5");
        MatrixOutputInfo other = output;
        std::strcpy(other.ip, "10.0.0.6");
        MatrixGridInfo cell;
        std::memset(&cell, 0, sizeof cell);
        cell.wall_id = 1;
        std::strcpy(cell.ip, "10.0.0.5");
        cell.left = 8;

        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        int rc = -1;
        if (operation == "insertOne")
            rc = MatrixTable().insertOne(matrix(2, "m2"));
        else if (operation == "updateDiv")
            rc = MatrixTable().updateDiv(1, 9, 9);
        else if (operation == "deleteOne")
            rc = MatrixTable().deleteOne(1);
        else if (operation == "bindOne")
            rc = MatrixOutputTable().bindOne(other);
        else if (operation == "deleteNode")
            rc = MatrixOutputTable().deleteNode("10.0.0.5");
        else if (operation == "updateAudioMode")
            rc = MatrixOutputTable().updateAudioMode(1, "10.0.0.5", 3);
        else if (operation == "updateGrid")
            rc = MatrixOutputTable().updateGrid("10.0.0.5", 1, 2, 3, 4, 5, 6);
        else if (operation == "updatePic")
            rc = MatrixOutputTable().updatePic(1, "10.0.0.5", "a", "b");
        else if (operation == "deletePic")
            rc = MatrixOutputTable().deletePic(1, "10.0.0.5");
        else if (operation == "inserDataList")
            rc = MatrixGridTable().inserDataList(1, "10.0.0.5", 0, {cell});
        else if (operation == "Create_Window")
            rc = MatrixWindowTable().Create_Window(&window);
        else if (operation == "Modify_Window_Rect")
            rc = MatrixWindowTable().Modify_Window_Rect(&window);
        else if (operation == "Delete_Window")
            rc = MatrixWindowTable().Delete_Window(1, 1);
        else if (operation == "Delete_Window ip")
            rc = MatrixWindowTable().Delete_Window(1, 1, "10.0.0.5");
        else if (operation == "Clear_Wall_Windows")
            rc = MatrixWindowTable().Clear_Wall_Windows(1, "10.0.0.5");
        else if (operation == "saveWindows")
            rc = MatrixHideWindowTable().saveWindows(1);
        else if (operation == "callWindows")
            rc = MatrixHideWindowTable().callWindows(1);
        else if (operation == "updateMute")
            rc = MatrixAudioStateTable().updateMute(audio);
        else
            rc = MatrixAudioStateTable().updateOne(audio);
        QCOMPARE(rc, failure);
        QVERIFY(out.text().contains("error:] COMMIT database is locked\n"));
        QVERIFY(dbMutexFree());
        QCOMPARE(rows(snapshot), before);
    }
};

QTEST_GUILESS_MAIN(TestMatrixTable)
#include "tst_matrixtable.moc"
