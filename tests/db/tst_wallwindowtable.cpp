// Live wall windows (create, modify, delete, list) and hiding a wall and showing it again.
#include "db/tableslice.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"
#include "dbtestutil.h"
#include "hidewindowcases.h"
#include "logcapture.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <limits>
#include <sqlite3.h>

using namespace SQLiteDB;

class TestWallWindowTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }
    QStringList windowRows(const QString &table = "dp_wall_window") const
    {
        return rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY wall_id, id, user_id").arg(windowRowText(), table));
    }
    QStringList audioRows(const QString &table = "dp_wall_audiostate") const
    {
        return rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(audioRowText(), table));
    }
    void exec(const QString &sql) const { QCOMPARE(m_db->mainExec(sql), 0); }
    void create(const WindowInfo &w) const { QCOMPARE(WallWindowTable().Create_Window(&w), 0); }
    // One live and one saved window and audio row of wall 1, and a trigger that fails.
    void seedLiveAndSaved(const QString &trigger) const
    {
        exec("INSERT INTO dp_wall_window (id, wall_id) VALUES (1, 1);"
             "INSERT INTO dp_wall_audiostate (wall_id, ip, volume) VALUES (1, 'a', 80);"
             "INSERT INTO dp_wall_hide_window (id, wall_id) VALUES (8, 1);"
             "INSERT INTO dp_wall_hide_audiostate (wall_id, ip, volume) VALUES (1, 'a', 10)");
        exec(QStringLiteral("CREATE TRIGGER f %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;").arg(trigger));
    }
    HideWindowCases<WallHideWindowTable> hideCases() const
    {
        return {*m_db, {"dp_wall", "WallHideWindowTable", [this](const QString &trigger) { seedLiveAndSaved(trigger); }}};
    }

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
    }
    void cleanup()
    {
        m_db.reset();
        QVERIFY(dbMutexFree());
    }

    void createStoresEveryColumnAndReplaces()
    {
        create(windowInfo(1, 2, 0));
        QCOMPARE(windowRows(), QStringList{"1|2|0|10|20|960|540|30|0|src-1|2|rtsp://user:secret@10.0.0.5/main|"
                                           "rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9"});
        WindowInfo second = windowInfo(1, 2, 4, "src-2");
        second.left = 100;
        create(second);
        QCOMPARE(rows("SELECT id || '|' || level || '|' || left || '|' || source_id FROM dp_wall_window"),
                 QStringList{"1|4|100|src-2"});

        // Only the insert fails: 4, and the stored window survives the delete before it.
        exec("CREATE TRIGGER f BEFORE INSERT ON dp_wall_window BEGIN SELECT RAISE(ABORT, 'made to fail'); END;");
        StdoutCapture out;
        const WindowInfo third = windowInfo(1, 2, 9, "src-3");
        QCOMPARE(WallWindowTable().Create_Window(&third), 4);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::WallWindowTable::Create_Window:"));
        QVERIFY(text.contains("error:] INSERT INTO `dp_wall_window` (id, wall_id, user_id, left,"));
        QVERIFY(text.contains("VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) \n"));
        QVERIFY(text.endsWith("error:] insert window table error: made to fail !\n"));
        QVERIFY(!text.contains("secret"));
        QCOMPARE(rows("SELECT id || '|' || level || '|' || source_id FROM dp_wall_window"), QStringList{"1|4|src-2"});
    }

    void windowsReadBackWithTheirFields()
    {
        WindowInfo stored = windowInfo(3, 1, 2);
        std::memset(stored.source_id, 'x', sizeof stored.source_id); // no terminator: cut to 39 bytes
        create(stored);
        std::vector<WindowInfo> list;
        WallWindowTable().Get_Windows(1, 0, list);
        QCOMPARE(list.size(), size_t(1));
        WindowInfo expected = windowInfo(3, 1, 2);
        std::memset(expected.source_id, 'x', sizeof expected.source_id - 1);
        expected.source_id[sizeof expected.source_id - 1] = '\0';
        QVERIFY(std::memcmp(&list[0], &expected, sizeof expected) == 0);
    }

    // A stored rectangle that no QRect can hold (written by another PC or a fetched file)
    // is cut to one that fits when it is read, with one line; the row itself stays.
    void rectanglesOutsideIntAreClampedWhenRead_data()
    {
        QTest::addColumn<QVector<int>>("stored"); // left, top, width, height
        QTest::addColumn<QVector<int>>("read");
        const int max = std::numeric_limits<int>::max();
        const int min = std::numeric_limits<int>::min();
        QTest::newRow("fits") << QVector<int>{10, 20, 960, 540} << QVector<int>{10, 20, 960, 540};
        QTest::newRow("x 2147483000 + width 960")
            << QVector<int>{2147483000, 0, 960, 540} << QVector<int>{2147483000, 0, 647, 540};
        QTest::newRow("y INT_MAX + height 1") << QVector<int>{0, max, 960, 1} << QVector<int>{0, max, 960, 0};
        QTest::newRow("width INT_MIN") << QVector<int>{0, 0, min, 540} << QVector<int>{0, 0, 0, 540};
        QTest::newRow("height -1") << QVector<int>{5, 5, 960, -1} << QVector<int>{5, 5, 960, 0};
        QTest::newRow("x INT_MIN, width 0") << QVector<int>{min, 0, 0, 540} << QVector<int>{min + 1, 0, 0, 540};
        QTest::newRow("x INT_MIN, width INT_MAX") << QVector<int>{min, 0, max, 540} << QVector<int>{min, 0, max, 540};
    }
    void rectanglesOutsideIntAreClampedWhenRead()
    {
        QFETCH(QVector<int>, stored);
        QFETCH(QVector<int>, read);
        WindowInfo w = windowInfo(3, 1, 2);
        w.left = stored[0];
        w.top = stored[1];
        w.width = stored[2];
        w.height = stored[3];
        create(w);
        LogCapture log;
        std::vector<WindowInfo> list;
        WallWindowTable().Get_Windows(1, 0, list);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE((QVector<int>{list[0].left, list[0].top, list[0].width, list[0].height}), read);
        QCOMPARE(log.count("stored rectangle"), read == stored ? 0 : 1);
        // Scene windows read the same columns the same way.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_wall_scene_window (id, wall_id, user_id, scene_id, left, top, width, "
                                "height) SELECT id, wall_id, user_id, 7, left, top, width, height FROM dp_wall_window"),
                 0);
        std::vector<SceneWindowInfo> scene;
        WallSceneWindowTable().getSceneWindows(1, 7, scene);
        QCOMPARE(scene.size(), size_t(1));
        QCOMPARE((QVector<int>{scene[0].left, scene[0].top, scene[0].width, scene[0].height}), read);
        QCOMPARE(rows("SELECT left || ',' || top || ',' || width || ',' || height FROM dp_wall_window"),
                 QStringList{QStringLiteral("%1,%2,%3,%4").arg(stored[0]).arg(stored[1]).arg(stored[2]).arg(stored[3])});
    }

    void createRefusesANullRecord()
    {
        StdoutCapture out;
        QCOMPARE(WallWindowTable().Create_Window(nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallWindowTable::Create_Window:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
    }

    void modifySetsOnlyItsColumns_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("level") << "Modify_Window_Level"
                               << "1|2|0|10|20|960|540|30|7|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9";
        QTest::newRow("rect") << "Modify_Window_Rect"
                              << "1|2|0|1|2|3|4|30|0|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9";
        QTest::newRow("source") << "Modify_Window_Source"
                                << "1|2|0|10|20|960|540|31|0|src-9|5|rtsp://b/main|rtsp://b/sub|0|0|4|0|10.0.0.10";
        QTest::newRow("stream type") << "Modify_Window_Stream_Type"
                                     << "1|2|0|10|20|960|540|30|0|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|0|1|3|1|10.0.0.9";
    }
    void modifySetsOnlyItsColumns()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        create(windowInfo(1, 2, 0));
        create(windowInfo(1, 3, 0)); // the same id on another wall stays
        // Every field differs from the stored row; the operation picks its own.
        WindowInfo changed = changedWindowInfo();
        const std::function<int(const WindowInfo *)> modify = [&](const WindowInfo *w) {
            WallWindowTable table;
            if (operation == "Modify_Window_Level")
                return table.Modify_Window_Level(w);
            if (operation == "Modify_Window_Rect")
                return table.Modify_Window_Rect(w);
            if (operation == "Modify_Window_Source")
                return table.Modify_Window_Source(w);
            return table.Modify_Window_Stream_Type(w);
        };
        const QStringList otherWall = rows(QStringLiteral("SELECT %1 FROM dp_wall_window WHERE wall_id = 3").arg(windowRowText()));
        {
            StdoutCapture out;
            QCOMPARE(modify(&changed), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_wall_window WHERE wall_id = 2").arg(windowRowText())), QStringList{expected});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_wall_window WHERE wall_id = 3").arg(windowRowText())), otherWall);

        const QStringList stored = windowRows();
        {
            StdoutCapture out;
            QCOMPARE(modify(nullptr), 7);
            QVERIFY(out.text().startsWith("[SQLiteDB::WallWindowTable::" + operation.toLatin1() + ':'));
            QVERIFY(out.text().endsWith("error:] param is invalid \n"));
        }
        {
            WindowInfo unknown = changed;
            unknown.id = 8;
            StdoutCapture out;
            QCOMPARE(modify(&unknown), 2);
            QVERIFY(out.text().startsWith("[SQLiteDB::WallWindowTable::" + operation.toLatin1() + ':'));
            QVERIFY(out.text().endsWith("error:] the window data(id: 8 wall_id:2 user_id: 5) is not exsit \n"));
        }
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_window"));
        {
            changed.level = 8;
            changed.left = 11;
            changed.input_id = 32;
            changed.stream_type = 1;
            StdoutCapture out;
            QCOMPARE(modify(&changed), 4);
            const QByteArray text = out.text();
            QVERIFY(text.contains("error:] SQL:UPDATE `dp_wall_window` SET "));
            QVERIFY(text.contains(" WHERE id = ? AND wall_id = ? \n"));
            QVERIFY(text.endsWith("error:] insert window table error: made to fail !\n"));
        }
        QCOMPARE(windowRows(), stored);
    }

    void modifyWithoutItsTableCountsTheWindowMissing()
    {
        exec("DROP TABLE dp_wall_window");
        const WindowInfo w = windowInfo(1, 2, 0);
        StdoutCapture out;
        QCOMPARE(WallWindowTable().Modify_Window_Level(&w), 2);
        const QByteArray text = out.text();
        QVERIFY(text.contains("error:] SELECT id FROM `dp_wall_window` WHERE id = ? AND wall_id = ? LIMIT 1 \n"));
        QVERIFY(text.contains("error:] check window table error: no such table: dp_wall_window !\n"));
        QVERIFY(text.endsWith("error:] the window data(id: 1 wall_id:2 user_id: 0) is not exsit \n"));
    }

    void getWindowsListsUserZeroByLevel()
    {
        create(windowInfo(1, 1, 3));
        create(windowInfo(2, 1, 1));
        create(windowInfo(3, 1, 2, "src-1", 1)); // another user's window
        create(windowInfo(4, 1, 0, "src-1", 1));
        create(windowInfo(5, 2, 0)); // another wall
        std::vector<WindowInfo> list{windowInfo(99, 9, 0)};
        // Whatever user is asked for, the windows are user 0's.
        WallWindowTable().Get_Windows(1, 1, list);
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[0].id, 99);
        QCOMPARE(list[1].id, 2);
        QCOMPARE(list[2].id, 1);

        QCOMPARE(WallWindowTable().Clear_Wall_Windows(1), 0);
        QCOMPARE(rows("SELECT wall_id || ':' || id FROM dp_wall_window"), QStringList{"2:5"});
    }

    void sourceWindowsByWall()
    {
        create(windowInfo(1, 3, 0, "cam"));
        create(windowInfo(2, 1, 0, "cam"));
        create(windowInfo(3, 2, 0, "other"));
        create(windowInfo(4, 2, 0, "cam", 1));
        std::vector<WindowInfo> list;
        WallWindowTable().Get_Source_Windows("cam", list);
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[0].wall_id, 1);
        QCOMPARE(list[1].wall_id, 2);
        QCOMPARE(list[1].user_id, 1);
        QCOMPARE(list[2].wall_id, 3);
        std::vector<WindowInfo> none;
        WallWindowTable().Get_Source_Windows("cam'; DROP TABLE dp_wall_window; --", none);
        QVERIFY(none.empty());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window"), QStringList{"4"});
    }

    // The windows of many sources at once: more ids than one statement binds, each
    // source's windows as Get_Source_Windows lists them, no other source's.
    void windowsOfManySources()
    {
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
             "INSERT INTO dp_wall_window (id, wall_id, source_id) SELECT i + 1, 3 - i % 3, 's' || i FROM n");
        create(windowInfo(5000, 1, 0, "s0"));
        create(windowInfo(5001, 3, 0, "s1199", 1));
        create(windowInfo(5002, 2, 0, "other"));
        std::vector<std::string> ids{"missing"};
        for (int i = 0; i < 1200; ++i)
            ids.push_back("s" + std::to_string(i));
        std::vector<WindowInfo> list;
        QCOMPARE(WallWindowTable().Get_Sources_Windows(ids, list), 0);
        QCOMPARE(list.size(), size_t(1202));
        for (const char *id : {"s0", "s1", "s499", "s500", "s1000", "s1199"}) {
            std::vector<WindowInfo> one;
            WallWindowTable().Get_Source_Windows(id, one);
            QStringList expected;
            for (const WindowInfo &w : one)
                expected << QStringLiteral("%1/%2").arg(w.wall_id).arg(w.id);
            QStringList got;
            for (const WindowInfo &w : list) {
                if (QString::fromUtf8(w.source_id) == id)
                    got << QStringLiteral("%1/%2").arg(w.wall_id).arg(w.id);
            }
            QCOMPARE(got, expected);
        }
        QCOMPARE(list.front().wall_id, 1); // each statement by wall
        std::vector<WindowInfo> none;
        QCOMPARE(WallWindowTable().Get_Sources_Windows({}, none), 0);
        QVERIFY(none.empty());
        exec("DROP TABLE dp_wall_window");
        StdoutCapture out;
        QCOMPARE(WallWindowTable().Get_Sources_Windows(ids, none), 8);
        QVERIFY(out.text().contains("[SQLiteDB::WallWindowTable::Get_Sources_Windows:"));
    }

    // More windows stored than a reader takes (a file from elsewhere): the first
    // kMaxListedRows in the reader's order and one line saying so; at the cap every row and
    // no line. The live windows by level (the highest id first here), by source (by rowid),
    // and a saved scene's.
    void readersTakeAtMostTheCap_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("stored");
        for (const char *reader : {"live", "by source", "scene"}) {
            QTest::addRow("%s, at the cap", reader) << QString(reader) << kMaxListedRows;
            QTest::addRow("%s, one past the cap", reader) << QString(reader) << kMaxListedRows + 1;
        }
    }
    void readersTakeAtMostTheCap()
    {
        QFETCH(QString, reader);
        QFETCH(int, stored);
        // One statement: one transaction.
        const bool scene = reader == "scene";
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO %2 (id, wall_id, level, source_id%3) SELECT i, 1, %1 - i, 'cam'%4 FROM n")
                 .arg(stored)
                 .arg(scene ? "dp_wall_scene_window" : "dp_wall_window", scene ? ", scene_id" : "", scene ? ", 7" : ""));
        LogCapture log;
        std::vector<int> ids;
        if (scene) {
            std::vector<SceneWindowInfo> list;
            WallSceneWindowTable().getSceneWindows(1, 7, list);
            for (const SceneWindowInfo &w : list)
                ids.push_back(w.id);
        } else {
            std::vector<WindowInfo> list;
            if (reader == "live")
                WallWindowTable().Get_Windows(1, 0, list);
            else
                WallWindowTable().Get_Source_Windows("cam", list);
            for (const WindowInfo &w : list)
                ids.push_back(w.id);
        }
        QCOMPARE(int(ids.size()), kMaxListedRows);
        if (reader == "live") {
            QCOMPARE(ids.front(), stored);
            QCOMPARE(ids.back(), stored - kMaxListedRows + 1);
        } else if (reader == "by source") {
            QCOMPARE(ids.front(), 1);
            QCOMPARE(ids.back(), kMaxListedRows);
        }
        QCOMPARE(log.count(QStringLiteral("more than %1 windows are stored; the first %1 are read").arg(kMaxListedRows)),
                 stored > kMaxListedRows ? 1 : 0);
    }

    void listsWithoutTheirTableReportAndKeepTheList()
    {
        exec("DROP TABLE dp_wall_window");
        std::vector<WindowInfo> list{windowInfo(99, 9, 0)};
        StdoutCapture out;
        WallWindowTable().Get_Windows(1, 0, list);
        WallWindowTable().Get_Source_Windows("cam", list);
        QCOMPARE(list.size(), size_t(1));
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::WallWindowTable::Get_Windows:"));
        QVERIFY(text.contains("error:] SQL:SELECT id, wall_id, user_id,"));
        QVERIFY(text.contains("[SQLiteDB::WallWindowTable::Get_Source_Windows:"));
        QVERIFY(text.endsWith(" WHERE source_id = ? ORDER BY wall_id ASC, rowid ASC LIMIT 4097\n"));
    }

    void deleteWindowIgnoresTheUser()
    {
        create(windowInfo(1, 1, 0, "s", 1));
        create(windowInfo(1, 2, 0));
        create(windowInfo(2, 1, 0));
        QCOMPARE(WallWindowTable().Delete_Window(1, 1, 0), 0);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || id) FROM (SELECT * FROM dp_wall_window ORDER BY wall_id, id)"),
                 QStringList{"1:2,2:1"});
        QCOMPARE(WallWindowTable().Delete_Window(7, 1, 0), 0);
    }

    void failedDeletesReport_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QByteArray>("last");
        QTest::newRow("window") << false << QByteArray("error:] delete window error!\n");
        QTest::newRow("wall") << true << QByteArray("error:] delete wall(1) window error!\n");
    }
    void failedDeletesReport()
    {
        QFETCH(bool, clear);
        QFETCH(QByteArray, last);
        create(windowInfo(1, 1, 0));
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_window"));
        StdoutCapture out;
        QCOMPARE(clear ? WallWindowTable().Clear_Wall_Windows(1) : WallWindowTable().Delete_Window(1, 1, 0), 5);
        QVERIFY(out.text().contains(clear ? "Clear_Wall_Windows:" : "Delete_Window:"));
        QVERIFY(out.text().contains("error:] SQL:DELETE FROM `dp_wall_window` WHERE "));
        QVERIFY(out.text().endsWith(last));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window"), QStringList{"1"});
    }

    void hideAndShowAWall()
    {
        create(windowInfo(1, 1, 0));
        create(windowInfo(2, 1, 1, "src-2"));
        create(windowInfo(3, 1, 0, "src-3", 1)); // another user's window is saved too
        create(windowInfo(1, 2, 0)); // another wall
        exec("INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (1, '10.0.0.1', 2, 80, 1, 40, 1, 'src-2', 'rtsp://a', 3, 1, '10.0.0.9'),"
             " (1, '10.0.0.2', -1, 100, 0, 0, 0, '', '', 0, 0, ''), (2, '10.0.0.1', 5, 5, 5, 5, 5, 'x', 'y', 5, 5, 'z')");
        exec("INSERT INTO dp_wall_hide_window (id, wall_id) VALUES (9, 1), (9, 2);"
             "INSERT INTO dp_wall_hide_audiostate (wall_id, ip) VALUES (1, 'old')");
        const QStringList live = windowRows();
        const QStringList liveAudio = audioRows();

        QCOMPARE(WallHideWindowTable().saveWindows(1), 0);
        QCOMPARE(windowRows(), live);
        QCOMPARE(audioRows(), liveAudio);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || id || ':' || scene_id) FROM "
                      "(SELECT * FROM dp_wall_hide_window ORDER BY wall_id, id)"),
                 QStringList{"1:1:0,1:2:0,1:3:0,2:9:0"});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_wall_hide_window WHERE id = 2").arg(windowRowText())),
                 QStringList{"2|1|0|10|20|960|540|30|1|src-2|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9"});
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_wall_hide_audiostate ORDER BY rowid").arg(audioRowText())),
                 (QStringList{"0|1|10.0.0.1|2|80|1|40|1|src-2|rtsp://a|3|1|10.0.0.9", "0|1|10.0.0.2|-1|100|0|0|0|||0|0|"}));

        // The wall is cleared and used for something else, then shown again.
        exec("DELETE FROM dp_wall_window WHERE wall_id = 1 AND id <> 3; INSERT INTO dp_wall_window (id, wall_id) VALUES (7, 1);"
             "UPDATE dp_wall_audiostate SET win_id = -1, volume = 10, mute = 0, delay = 0, status = 0, source_id = '',"
             " source_url = '', protocol = 0, b_server = 0, server_ip = '' WHERE wall_id = 1");
        QCOMPARE(WallHideWindowTable().callWindows(1), 0);
        QCOMPARE(windowRows(), live);
        QCOMPARE(audioRows(), liveAudio);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_hide_window WHERE wall_id = 1"), QStringList{"3"});
    }

    void showingRestoresOnlyUserZeroWindows()
    {
        exec("INSERT INTO dp_wall_hide_window (id, wall_id, user_id, scene_id) VALUES (1, 1, 0, 0), (2, 1, 1, 0), (3, 1, 0, 4);"
             "INSERT INTO dp_wall_window (id, wall_id, user_id) VALUES (5, 1, 0), (6, 1, 1)");
        QCOMPARE(WallHideWindowTable().callWindows(1), 0);
        QCOMPARE(rows("SELECT group_concat(id || ':' || user_id) FROM (SELECT * FROM dp_wall_window ORDER BY id)"),
                 QStringList{"1:0,6:1"});
    }

    void hidingAnEmptyWallThenShowingIt()
    {
        exec("INSERT INTO dp_wall_hide_window (id, wall_id) VALUES (9, 1);"
             "INSERT INTO dp_wall_window (id, wall_id, user_id) VALUES (4, 1, 1)");
        QCOMPARE(WallHideWindowTable().saveWindows(1), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_hide_audiostate"), QStringList{"0"});
        QCOMPARE(rows("SELECT group_concat(id) FROM dp_wall_hide_window"), QStringList{"4"});

        exec("DELETE FROM dp_wall_window; DELETE FROM dp_wall_hide_window;"
             "INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, volume) VALUES (1, '', 3, 70)");
        QCOMPARE(WallHideWindowTable().saveWindows(1), 0);
        exec("INSERT INTO dp_wall_window (id, wall_id) VALUES (1, 1); UPDATE dp_wall_audiostate SET volume = 20");
        QCOMPARE(WallHideWindowTable().callWindows(1), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
        QCOMPARE(rows("SELECT win_id || '|' || volume FROM dp_wall_audiostate"), QStringList{"3|70"});
    }

    void savedAudioOfAnUnknownNodeChangesNothing()
    {
        exec("INSERT INTO dp_wall_audiostate (wall_id, ip, volume) VALUES (1, '10.0.0.1', 50), (2, '10.0.0.2', 60);"
             "INSERT INTO dp_wall_hide_audiostate (wall_id, scene_id, ip, volume) VALUES (1, 0, '10.0.0.2', 90), (1, 3, '10.0.0.1', 91)");
        const QStringList before = audioRows();
        QCOMPARE(WallHideWindowTable().callWindows(1), 0);
        QCOMPARE(audioRows(), before);
    }

    void savingFailures_data() { HideWindowCases<WallHideWindowTable>::savingFailureRows("dp_wall"); }
    void savingFailures() { hideCases().savingFailures(); }

    void showingFailures_data()
    {
        HideWindowCases<WallHideWindowTable>::failureColumns();
        QTest::newRow("clearing") << "BEFORE DELETE ON dp_wall_window" << SQLITE_CONSTRAINT << QByteArray();
        QTest::newRow("copying") << "BEFORE INSERT ON dp_wall_window" << SQLITE_CONSTRAINT << QByteArray();
        QTest::newRow("audio") << "BEFORE UPDATE ON dp_wall_audiostate" << 4
                               << QByteArray("error:] UPDATE `dp_wall_audiostate` SET win_id = ?, volume = ?, mute = ?, "
                                             "delay = ?, status = ?, source_id = ?, source_url = ?, protocol = ?, "
                                             "b_server = ?, server_ip = ? WHERE ip = ? AND wall_id = ? \n");
    }
    void showingFailures() { hideCases().showingFailures(); }

    // A file from another operator PC may declare the columns in another order; the
    // copies name both sides, so every value lands in its own column.
    void copiesFollowColumnNamesNotPositions()
    {
        exec("DROP TABLE dp_wall_hide_window; CREATE TABLE dp_wall_hide_window (server_ip TEXT, b_server INTEGER,"
             " protocol INTEGER, has_audio INTEGER, stream_type INTEGER, sub_media_url TEXT, media_url TEXT,"
             " source_type INTEGER, source_id TEXT, level INTEGER, input_id INTEGER, height INTEGER, width INTEGER,"
             " top INTEGER, left INTEGER, user_id INTEGER, scene_id INTEGER, wall_id INTEGER, id INTEGER);"
             "DROP TABLE dp_wall_hide_audiostate; CREATE TABLE dp_wall_hide_audiostate (server_ip TEXT, b_server INTEGER,"
             " protocol INTEGER, source_url TEXT, source_id TEXT, status INTEGER, delay INTEGER, mute INTEGER,"
             " volume INTEGER, win_id INTEGER, ip TEXT, scene_id INTEGER, wall_id INTEGER)");
        create(windowInfo(1, 1, 3));
        create(windowInfo(2, 1, 1, "src-2"));
        exec("INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (1, '10.0.0.1', 2, 80, 1, 40, 1, 'src-2', 'rtsp://a', 3, 1, '10.0.0.9')");
        const QStringList live = windowRows();
        const QStringList liveAudio = audioRows();
        QCOMPARE(WallHideWindowTable().saveWindows(1), 0);
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_wall_hide_audiostate").arg(audioRowText())),
                 QStringList{"0|1|10.0.0.1|2|80|1|40|1|src-2|rtsp://a|3|1|10.0.0.9"});
        exec("DELETE FROM dp_wall_window; UPDATE dp_wall_audiostate SET volume = 1, mute = 0, source_url = ''");
        QCOMPARE(WallHideWindowTable().callWindows(1), 0);
        QCOMPARE(windowRows(), live);
        QCOMPARE(audioRows(), liveAudio);
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        const WindowInfo w = windowInfo(1, 1, 0);
        WallWindowTable table;
        QCOMPARE(table.Create_Window(&w), 1);
        QCOMPARE(table.Delete_Window(1, 1, 0), 1);
        QCOMPARE(table.Clear_Wall_Windows(1), 1);
        QCOMPARE(table.Modify_Window_Level(&w), 1);
        QCOMPARE(table.Modify_Window_Rect(&w), 1);
        QCOMPARE(table.Modify_Window_Source(&w), 1);
        QCOMPARE(table.Modify_Window_Stream_Type(&w), 1);
        std::vector<WindowInfo> list;
        table.Get_Windows(1, 0, list);
        table.Get_Source_Windows("s", list);
        QVERIFY(list.empty());
        QCOMPARE(WallHideWindowTable().saveWindows(1), 1);
        QCOMPARE(WallHideWindowTable().callWindows(1), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestWallWindowTable)
#include "tst_wallwindowtable.moc"
