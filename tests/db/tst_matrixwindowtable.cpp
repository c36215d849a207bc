// Live matrix windows (create, modify, delete, list) and hiding a matrix and showing it again.
#include "db/matrixwindowtable.h"
#include "dbtestcase.h"
#include "hidewindowcases.h"
#include "sourcerows.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

WindowInfo window(int id, int matrixId, const char *ip, int level, const char *sourceId = "src-1", int userId = 0)
{
    WindowInfo w = windowInfo(id, matrixId, level, sourceId, userId);
    SET_SOURCE_TEXT(w.ip, ip);
    return w;
}

// A stored window row with its output address last.
QString matrixWindowRowText()
{
    return QString(windowRowText()) + " || '|' || ip";
}

QStringList keys(const std::vector<WindowInfo> &list)
{
    QStringList out;
    for (const WindowInfo &w : list)
        out << QStringLiteral("%1:%2:%3").arg(w.wall_id).arg(QString::fromLatin1(w.ip)).arg(w.id);
    return out;
}

} // namespace

class TestMatrixWindowTable : public DbTestCase
{
    Q_OBJECT
private:
    QStringList windowRows(const QString &table = "dp_matrix_window") const
    {
        return rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY wall_id, ip, id, user_id").arg(matrixWindowRowText(), table));
    }
    QStringList windowKeys() const
    {
        return rows("SELECT wall_id || ':' || ip || ':' || id FROM dp_matrix_window ORDER BY wall_id, ip, id");
    }
    QStringList audioRows() const
    {
        return rows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate ORDER BY rowid").arg(audioRowText()));
    }
    void create(const WindowInfo &w) const { QCOMPARE(MatrixWindowTable().Create_Window(&w), 0); }
    // Live and saved windows and audio rows of matrix 1, and a trigger that fails.
    void seedLiveAndSaved(const QString &trigger = QString()) const
    {
        QCOMPARE(exec("INSERT INTO dp_matrix_window (id, wall_id, ip) VALUES (1, 1, 'a');"
             "INSERT INTO dp_matrix_audiostate (wall_id, ip, volume) VALUES (1, 'a', 80);"
             "INSERT INTO dp_matrix_hide_window (id, wall_id, ip) VALUES (8, 1, 'a');"
             "INSERT INTO dp_matrix_hide_audiostate (wall_id, ip, volume) VALUES (1, 'a', 10)"), 0);
        if (!trigger.isEmpty())
            QCOMPARE(exec(QStringLiteral("CREATE TRIGGER f %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;").arg(trigger)), 0);
    }
    HideWindowCases<MatrixHideWindowTable> hideCases() const
    {
        return {*m_db, {"dp_matrix", "MatrixHideWindowTable", [this](const QString &trigger) { seedLiveAndSaved(trigger); }}};
    }

private slots:
    void createStoresTheWindowOfOneOutput()
    {
        create(window(1, 2, "10.0.0.5", 0));
        QCOMPARE(windowRows(), QStringList{"1|2|0|10|20|960|540|30|0|src-1|2|rtsp://user:secret@10.0.0.5/main|"
                                           "rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9|10.0.0.5"});
        // The same id on another output of the matrix is a window of its own.
        create(window(1, 2, "10.0.0.6", 5, "src-6"));
        WindowInfo replacement = window(1, 2, "10.0.0.5", 4, "src-2");
        replacement.left = 100;
        create(replacement);
        QCOMPARE(rows("SELECT ip || '|' || id || '|' || level || '|' || left || '|' || source_id FROM dp_matrix_window ORDER BY ip"),
                 (QStringList{"10.0.0.5|1|4|100|src-2", "10.0.0.6|1|5|10|src-6"}));

        // Only the insert fails: 4, and the stored window survives the delete before it.
        QCOMPARE(exec("CREATE TRIGGER f BEFORE INSERT ON dp_matrix_window BEGIN SELECT RAISE(ABORT, 'made to fail'); END;"), 0);
        const QStringList stored = windowRows();
        StdoutCapture out;
        const WindowInfo third = window(1, 2, "10.0.0.5", 9, "src-3");
        QCOMPARE(MatrixWindowTable().Create_Window(&third), 4);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::MatrixWindowTable::Create_Window:"));
        QVERIFY(text.contains("error:] INSERT INTO `dp_matrix_window` (id, wall_id, user_id, left,"));
        QVERIFY(text.contains(", server_ip, ip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) \n"));
        QVERIFY(text.endsWith("error:] insert window table error: made to fail !\n"));
        QVERIFY(!text.contains("secret"));
        QCOMPARE(windowRows(), stored);
    }

    void createRefusesANullRecord()
    {
        StdoutCapture out;
        QCOMPARE(MatrixWindowTable().Create_Window(nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::MatrixWindowTable::Create_Window:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
    }

    void windowsReadBackWithTheirAddress()
    {
        WindowInfo stored = window(3, 1, "10.0.0.5", 2);
        std::memset(stored.source_id, 'x', sizeof stored.source_id); // no terminator: cut to 39 bytes
        create(stored);
        QCOMPARE(exec("UPDATE dp_matrix_window SET ip = '123.123.123.1234567'"), 0); // longer than the record's field
        std::vector<WindowInfo> list;
        MatrixWindowTable().Get_Windows(1, list);
        QCOMPARE(list.size(), size_t(1));
        WindowInfo expected = window(3, 1, "123.123.123.123", 2);
        std::memset(expected.source_id, 'x', sizeof expected.source_id - 1);
        expected.source_id[sizeof expected.source_id - 1] = '\0';
        QVERIFY(std::memcmp(&list[0], &expected, sizeof expected) == 0);
    }

    void windowListsByLevel()
    {
        create(window(1, 1, "10.0.0.5", 3));
        create(window(2, 1, "10.0.0.6", 1));
        create(window(3, 1, "10.0.0.5", 2, "src-1", 1)); // another user's window is listed too
        create(window(4, 1, "10.0.0.5", 0));
        create(window(5, 2, "10.0.0.5", 0)); // another matrix
        std::vector<WindowInfo> list{window(99, 9, "held", 0)};
        MatrixWindowTable().Get_Windows(1, list);
        QCOMPARE(keys(list), (QStringList{"9:held:99", "1:10.0.0.5:4", "1:10.0.0.6:2", "1:10.0.0.5:3", "1:10.0.0.5:1"}));
        QCOMPARE(list[3].user_id, 1);

        std::vector<WindowInfo> output;
        MatrixWindowTable().Get_Windows(1, "10.0.0.5", output);
        QCOMPARE(keys(output), (QStringList{"1:10.0.0.5:4", "1:10.0.0.5:3", "1:10.0.0.5:1"}));
    }

    void sourceWindowsByMatrixThenAddress()
    {
        create(window(1, 3, "10.0.0.1", 0, "cam"));
        create(window(2, 1, "10.0.0.7", 0, "cam"));
        create(window(3, 1, "10.0.0.2", 0, "cam", 1));
        create(window(4, 2, "10.0.0.2", 0, "other"));
        std::vector<WindowInfo> list;
        MatrixWindowTable().Get_Source_Windows("cam", list);
        QCOMPARE(keys(list), (QStringList{"1:10.0.0.2:3", "1:10.0.0.7:2", "3:10.0.0.1:1"}));
        std::vector<WindowInfo> none;
        MatrixWindowTable().Get_Source_Windows("cam'; DROP TABLE dp_matrix_window; --", none);
        QVERIFY(none.empty());
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"4"});
    }

    void pollingSourceWindowsAreListedOnce()
    {
        QCOMPARE(exec("INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) VALUES"
             " ('poll', 'cam-1', 5, 1), ('poll', 'cam-2', 5, 2), ('poll', 'cam-3', 5, 3), ('poll-2', 'cam-1', 5, 1)"), 0);
        create(window(1, 1, "10.0.0.9", 0, "poll"));
        create(window(2, 1, "10.0.0.3", 1, "poll-2"));
        create(window(3, 1, "10.0.0.3", 0, "cam-1")); // a member itself is no polling source
        create(window(4, 2, "10.0.0.1", 0, "poll")); // another matrix
        create(window(5, 1, "10.0.0.5", 0, "poll"));
        std::vector<WindowInfo> list;
        MatrixWindowTable().Get_Source_Plan_Windows(1, list);
        QCOMPARE(keys(list), (QStringList{"1:10.0.0.3:2", "1:10.0.0.5:5", "1:10.0.0.9:1"}));
        QCOMPARE(QByteArray(list[0].source_id), QByteArray("poll-2"));
    }

    void listsWithoutTheirTableReportAndKeepTheList()
    {
        QCOMPARE(exec("DROP TABLE dp_matrix_window"), 0);
        std::vector<WindowInfo> list{window(99, 9, "held", 0)};
        StdoutCapture out;
        MatrixWindowTable().Get_Windows(1, list);
        MatrixWindowTable().Get_Windows(1, "10.0.0.5", list);
        MatrixWindowTable().Get_Source_Windows("cam", list);
        MatrixWindowTable().Get_Source_Plan_Windows(1, list);
        QCOMPARE(list.size(), size_t(1));
        const QByteArray text = out.text();
        QCOMPARE(text.count("[SQLiteDB::MatrixWindowTable::Get_Windows:"), 2);
        QVERIFY(text.contains("[SQLiteDB::MatrixWindowTable::Get_Source_Windows:"));
        QVERIFY(text.contains("[SQLiteDB::MatrixWindowTable::Get_Source_Plan_Windows:"));
        QCOMPARE(text.count("error:] SQL:SELECT id, wall_id, user_id,"), 4);
        QVERIFY(text.endsWith(" WHERE wall_id = ? AND source_id IN (SELECT source_id FROM `dp_source_plan`) ORDER BY ip ASC,"
                              " rowid ASC LIMIT 4097\n"));
    }

    void deletingWindows()
    {
        create(window(1, 1, "10.0.0.5", 0));
        create(window(1, 1, "10.0.0.6", 0));
        create(window(1, 2, "10.0.0.5", 0));
        create(window(2, 1, "10.0.0.5", 0));
        // One output's window: the same id on the other output stays.
        QCOMPARE(MatrixWindowTable().Delete_Window(1, 1, "10.0.0.5"), 0);
        QCOMPARE(windowKeys(), (QStringList{"1:10.0.0.5:2", "1:10.0.0.6:1", "2:10.0.0.5:1"}));
        create(window(1, 1, "10.0.0.5", 0));
        // Without an address: the id leaves every output of the matrix.
        QCOMPARE(MatrixWindowTable().Delete_Window(1, 1), 0);
        QCOMPARE(windowKeys(), (QStringList{"1:10.0.0.5:2", "2:10.0.0.5:1"}));
        QCOMPARE(MatrixWindowTable().Delete_Window(7, 1), 0);
        create(window(3, 1, "10.0.0.6", 0, "s", 1));
        QCOMPARE(MatrixWindowTable().Clear_Wall_Windows(1, "10.0.0.5"), 0);
        QCOMPARE(windowKeys(), (QStringList{"1:10.0.0.6:3", "2:10.0.0.5:1"}));
    }

    void failedDeletesReport_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("condition");
        QTest::addColumn<QByteArray>("last");
        QTest::newRow("window") << "Delete_Window" << QByteArray("id = ? AND wall_id = ? \n")
                                << QByteArray("error:] delete window error!\n");
        QTest::newRow("window of an output") << "Delete_Window ip" << QByteArray("id = ? AND wall_id = ? AND ip = ? \n")
                                             << QByteArray("error:] delete window error!\n");
        QTest::newRow("output") << "Clear_Wall_Windows" << QByteArray("wall_id = ? AND ip = ? \n")
                                << QByteArray("error:] delete wall(1) window error!\n");
    }
    void failedDeletesReport()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, condition);
        QFETCH(QByteArray, last);
        create(window(1, 1, "10.0.0.5", 0));
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix_window"));
        StdoutCapture out;
        const int rc = operation == "Delete_Window"      ? MatrixWindowTable().Delete_Window(1, 1)
                       : operation == "Delete_Window ip" ? MatrixWindowTable().Delete_Window(1, 1, "10.0.0.5")
                                                         : MatrixWindowTable().Clear_Wall_Windows(1, "10.0.0.5");
        QCOMPARE(rc, 5);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::MatrixWindowTable::" + operation.section(' ', 0, 0).toLatin1() + ':'));
        QVERIFY(text.contains("error:] SQL:DELETE FROM `dp_matrix_window` WHERE " + condition));
        QVERIFY(text.endsWith(last));
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"1"});
    }

    void modifySetsOnlyItsColumns_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rect") << "Modify_Window_Rect"
                              << "1|2|0|1|2|3|4|30|0|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9|10.0.0.5";
        QTest::newRow("source") << "Modify_Window_Source"
                                << "1|2|0|10|20|960|540|31|0|src-9|5|rtsp://b/main|rtsp://b/sub|0|0|4|0|10.0.0.10|10.0.0.5";
        QTest::newRow("stream type") << "Modify_Window_Stream_Type"
                                     << "1|2|0|10|20|960|540|30|0|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|0|1|3|1|10.0.0.9|10.0.0.5";
    }
    void modifySetsOnlyItsColumns()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        create(window(1, 2, "10.0.0.5", 0));
        create(window(1, 2, "10.0.0.6", 0)); // the same id on another output stays
        create(window(1, 3, "10.0.0.5", 0)); // and on another matrix
        // Every field differs from the stored row; the operation picks its own.
        WindowInfo changed = changedWindowInfo("10.0.0.5");
        const std::function<int(const WindowInfo *)> modify = [&](const WindowInfo *w) {
            MatrixWindowTable table;
            if (operation == "Modify_Window_Rect")
                return table.Modify_Window_Rect(w);
            if (operation == "Modify_Window_Source")
                return table.Modify_Window_Source(w);
            return table.Modify_Window_Stream_Type(w);
        };
        const QString others = QStringLiteral("SELECT %1 FROM dp_matrix_window WHERE NOT (wall_id = 2 AND ip = '10.0.0.5')")
                                   .arg(matrixWindowRowText());
        const QStringList otherRows = rows(others);
        {
            StdoutCapture out;
            QCOMPARE(modify(&changed), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_matrix_window WHERE wall_id = 2 AND ip = '10.0.0.5'").arg(matrixWindowRowText())),
                 QStringList{expected});
        QCOMPARE(rows(others), otherRows);

        const QStringList stored = windowRows();
        {
            StdoutCapture out;
            QCOMPARE(modify(nullptr), 7);
            QVERIFY(out.text().startsWith("[SQLiteDB::MatrixWindowTable::" + operation.toLatin1() + ':'));
            QVERIFY(out.text().endsWith("error:] param is invalid \n"));
        }
        {
            // The window id exists, but not on this output.
            WindowInfo unknown = changed;
            std::strcpy(unknown.ip, "10.0.0.7");
            StdoutCapture out;
            QCOMPARE(modify(&unknown), 2);
            QVERIFY(out.text().startsWith("[SQLiteDB::MatrixWindowTable::" + operation.toLatin1() + ':'));
            QVERIFY(out.text().endsWith("error:] the window data(id: 1 matrix_id:2 user_id: 5) is not exsit \n"));
        }
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix_window"));
        {
            changed.left = 11;
            changed.input_id = 32;
            changed.stream_type = 1;
            StdoutCapture out;
            QCOMPARE(modify(&changed), 4);
            const QByteArray text = out.text();
            QVERIFY(text.contains("error:] SQL:UPDATE `dp_matrix_window` SET "));
            QVERIFY(text.contains(" WHERE id = ? AND wall_id = ? AND ip = ? \n"));
            QVERIFY(text.endsWith("error:] insert window table error: made to fail !\n"));
        }
        QCOMPARE(windowRows(), stored);
    }

    void modifyWithoutItsTableCountsTheWindowMissing()
    {
        QCOMPARE(exec("DROP TABLE dp_matrix_window"), 0);
        const WindowInfo w = window(1, 2, "10.0.0.5", 0);
        StdoutCapture out;
        QCOMPARE(MatrixWindowTable().Modify_Window_Rect(&w), 2);
        const QByteArray text = out.text();
        QVERIFY(text.contains("error:] SELECT id FROM `dp_matrix_window` WHERE id = ? AND wall_id = ? AND ip = ? LIMIT 1 \n"));
        QVERIFY(text.contains("error:] check window table error: no such table: dp_matrix_window !\n"));
        QVERIFY(text.endsWith("error:] the window data(id: 1 matrix_id:2 user_id: 0) is not exsit \n"));
    }

    void hideAndShowAMatrix()
    {
        create(window(1, 1, "10.0.0.1", 0));
        create(window(1, 1, "10.0.0.2", 1, "src-2"));
        create(window(3, 1, "10.0.0.1", 0, "src-3", 1)); // another user's window is saved too
        create(window(1, 2, "10.0.0.3", 0)); // another matrix
        QCOMPARE(exec("INSERT INTO dp_matrix_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (1, '10.0.0.1', 1, 80, 1, 40, 1, 'src-1', 'rtsp://a', 3, 1, '10.0.0.9'),"
             " (1, '10.0.0.2', -1, 100, 0, 0, 0, '', '', 0, 0, ''), (2, '10.0.0.3', 5, 5, 5, 5, 5, 'x', 'y', 5, 5, 'z')"), 0);
        QCOMPARE(exec("INSERT INTO dp_matrix_hide_window (id, wall_id, ip) VALUES (9, 1, '10.0.0.1'), (9, 2, '10.0.0.3');"
             "INSERT INTO dp_matrix_hide_audiostate (wall_id, ip) VALUES (1, 'old')"), 0);
        const QStringList live = windowRows();
        const QStringList liveAudio = audioRows();

        QCOMPARE(MatrixHideWindowTable().saveWindows(1), 0);
        QCOMPARE(windowRows(), live);
        QCOMPARE(audioRows(), liveAudio);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || ip || ':' || id || ':' || scene_id) FROM "
                      "(SELECT * FROM dp_matrix_hide_window ORDER BY wall_id, ip, id)"),
                 QStringList{"1:10.0.0.1:1:0,1:10.0.0.1:3:0,1:10.0.0.2:1:0,2:10.0.0.3:9:0"});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_matrix_hide_window WHERE ip = '10.0.0.2'").arg(matrixWindowRowText())),
                 QStringList{"1|1|0|10|20|960|540|30|1|src-2|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|"
                             "10.0.0.9|10.0.0.2"});
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_matrix_hide_audiostate ORDER BY rowid").arg(audioRowText())),
                 (QStringList{"0|1|10.0.0.1|1|80|1|40|1|src-1|rtsp://a|3|1|10.0.0.9", "0|1|10.0.0.2|-1|100|0|0|0|||0|0|"}));

        // The matrix is cleared and used for something else, then shown again.
        QCOMPARE(exec("DELETE FROM dp_matrix_window WHERE wall_id = 1 AND id <> 3; INSERT INTO dp_matrix_window (id, wall_id, ip) VALUES (7, 1, '10.0.0.2');"
             "UPDATE dp_matrix_audiostate SET win_id = -1, volume = 10, mute = 0, delay = 0, status = 0, source_id = '',"
             " source_url = '', protocol = 0, b_server = 0, server_ip = '' WHERE wall_id = 1"), 0);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), 0);
        QCOMPARE(windowRows(), live);
        QCOMPARE(audioRows(), liveAudio);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_hide_window WHERE wall_id = 1"), QStringList{"3"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_hide_audiostate WHERE wall_id = 1"), QStringList{"2"});
    }

    void showingRestoresOnlyUserZeroWindowsOfTheLiveCopy()
    {
        QCOMPARE(exec("INSERT INTO dp_matrix_hide_window (id, wall_id, ip, user_id, scene_id) VALUES"
             " (1, 1, 'a', 0, 0), (2, 1, 'a', 1, 0), (3, 1, 'a', 0, 4), (4, 2, 'a', 0, 0);"
             "INSERT INTO dp_matrix_window (id, wall_id, ip, user_id) VALUES (5, 1, 'b', 0), (6, 1, 'b', 1)"), 0);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), 0);
        QCOMPARE(rows("SELECT group_concat(id || ':' || ip || ':' || user_id) FROM (SELECT * FROM dp_matrix_window ORDER BY id)"),
                 QStringList{"1:a:0,6:b:1"});
    }

    void audioIsRestoredPerOutput()
    {
        // Saved rows of another scene, another matrix or an unknown output change nothing.
        QCOMPARE(exec("INSERT INTO dp_matrix_audiostate (wall_id, ip, volume) VALUES (1, '10.0.0.1', 50), (1, '10.0.0.2', 60), (2, '10.0.0.1', 70);"
             "INSERT INTO dp_matrix_hide_audiostate (wall_id, scene_id, ip, volume) VALUES"
             " (1, 0, '10.0.0.2', 90), (1, 3, '10.0.0.1', 91), (2, 0, '10.0.0.2', 92), (1, 0, '10.0.0.9', 93)"), 0);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), 0);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || ip || ':' || volume) FROM dp_matrix_audiostate"),
                 QStringList{"1:10.0.0.1:50,1:10.0.0.2:90,2:10.0.0.1:70"});
    }

    void hidingAnEmptyMatrixThenShowingIt()
    {
        QCOMPARE(exec("INSERT INTO dp_matrix_hide_window (id, wall_id, ip) VALUES (9, 1, 'a');"
             "INSERT INTO dp_matrix_hide_audiostate (wall_id, ip) VALUES (1, 'a')"), 0);
        QCOMPARE(MatrixHideWindowTable().saveWindows(1), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_hide_window"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_hide_audiostate"), QStringList{"0"});

        QCOMPARE(exec("INSERT INTO dp_matrix_window (id, wall_id, ip) VALUES (1, 1, 'a');"
             "INSERT INTO dp_matrix_audiostate (wall_id, ip, win_id, volume) VALUES (1, 'a', 1, 20)"), 0);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"0"});
        QCOMPARE(rows("SELECT win_id || '|' || volume FROM dp_matrix_audiostate"), QStringList{"1|20"});
    }

    void savingFailures_data() { HideWindowCases<MatrixHideWindowTable>::savingFailureRows("dp_matrix"); }
    void savingFailures() { hideCases().savingFailures(); }

    void showingFailures_data()
    {
        HideWindowCases<MatrixHideWindowTable>::failureColumns();
        QTest::newRow("clearing") << "BEFORE DELETE ON dp_matrix_window" << 4
                                  << QByteArray("error:] DELETE FROM `dp_matrix_window` WHERE wall_id = ? AND user_id = ? \n");
        QTest::newRow("copying") << "BEFORE INSERT ON dp_matrix_window" << SQLITE_CONSTRAINT
                                 << QByteArray(" FROM `dp_matrix_hide_window` WHERE user_id = ? AND wall_id = ? AND scene_id = ? \n");
        QTest::newRow("audio") << "BEFORE UPDATE ON dp_matrix_audiostate" << 4
                               << QByteArray("error:] UPDATE `dp_matrix_audiostate` SET win_id = ?, volume = ?, mute = ?, "
                                             "delay = ?, status = ?, source_id = ?, source_url = ?, protocol = ?, "
                                             "b_server = ?, server_ip = ? WHERE ip = ? AND wall_id = ? \n");
    }
    void showingFailures() { hideCases().showingFailures(); }

    void showingWithoutTheSavedAudioTableChangesNothing()
    {
        seedLiveAndSaved();
        QCOMPARE(exec("DROP TABLE dp_matrix_hide_audiostate"), 0);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), SQLITE_ERROR);
        QCOMPARE(rows("SELECT group_concat(id) FROM dp_matrix_window"), QStringList{"1"});
    }

    // A file from another operator PC may declare the columns in another order; the
    // copies name both sides, so every value lands in its own column.
    void copiesFollowColumnNamesNotPositions()
    {
        QCOMPARE(exec("DROP TABLE dp_matrix_hide_window; CREATE TABLE dp_matrix_hide_window (ip TEXT, server_ip TEXT, b_server INTEGER,"
             " protocol INTEGER, has_audio INTEGER, stream_type INTEGER, sub_media_url TEXT, media_url TEXT,"
             " source_type INTEGER, source_id TEXT, level INTEGER, input_id INTEGER, height INTEGER, width INTEGER,"
             " top INTEGER, left INTEGER, user_id INTEGER, scene_id INTEGER, wall_id INTEGER, id INTEGER);"
             "DROP TABLE dp_matrix_hide_audiostate; CREATE TABLE dp_matrix_hide_audiostate (server_ip TEXT, b_server INTEGER,"
             " protocol INTEGER, source_url TEXT, source_id TEXT, status INTEGER, delay INTEGER, mute INTEGER,"
             " volume INTEGER, win_id INTEGER, ip TEXT, scene_id INTEGER, wall_id INTEGER)"), 0);
        create(window(1, 1, "10.0.0.1", 3));
        create(window(2, 1, "10.0.0.2", 1, "src-2"));
        QCOMPARE(exec("INSERT INTO dp_matrix_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (1, '10.0.0.1', 2, 80, 1, 40, 1, 'src-2', 'rtsp://a', 3, 1, '10.0.0.9')"), 0);
        const QStringList live = windowRows();
        const QStringList liveAudio = audioRows();
        QCOMPARE(MatrixHideWindowTable().saveWindows(1), 0);
        QCOMPARE(windowRows("dp_matrix_hide_window"), live);
        QCOMPARE(exec("DELETE FROM dp_matrix_window; UPDATE dp_matrix_audiostate SET volume = 1, mute = 0, source_url = ''"), 0);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), 0);
        QCOMPARE(windowRows(), live);
        QCOMPARE(audioRows(), liveAudio);
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        const WindowInfo w = window(1, 1, "10.0.0.5", 0);
        MatrixWindowTable table;
        QCOMPARE(table.Create_Window(&w), 1);
        QCOMPARE(table.Delete_Window(1, 1), 1);
        QCOMPARE(table.Delete_Window(1, 1, "10.0.0.5"), 1);
        QCOMPARE(table.Clear_Wall_Windows(1, "10.0.0.5"), 1);
        QCOMPARE(table.Modify_Window_Rect(&w), 1);
        QCOMPARE(table.Modify_Window_Source(&w), 1);
        QCOMPARE(table.Modify_Window_Stream_Type(&w), 1);
        std::vector<WindowInfo> list;
        table.Get_Windows(1, list);
        table.Get_Windows(1, "10.0.0.5", list);
        table.Get_Source_Windows("s", list);
        table.Get_Source_Plan_Windows(1, list);
        QVERIFY(list.empty());
        QCOMPARE(MatrixHideWindowTable().saveWindows(1), 1);
        QCOMPARE(MatrixHideWindowTable().callWindows(1), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestMatrixWindowTable)
#include "tst_matrixwindowtable.moc"
