// Wall scenes: saving a wall's windows and audio, calling them back, listing, naming,
// deleting, scenes received from other operator PCs, and the saved window and audio rows.
#include "db/dboperation.h"
#include "db/matrixscenetable.h"
#include "db/tableslice.h"
#include "db/walltable.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"
#include "dbtestcase.h"
#include "logcapture.h"
#include "scenetablecases.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

// A saved window of a scene, with an address (which a wall scene does not store).
SceneWindowInfo sceneWindow(int id, int wallId, int sceneId, int level)
{
    SceneWindowInfo w = windowInfo<SceneWindowInfo>(id, wallId, level, "cam-7");
    w.scene_id = sceneId;
    std::strcpy(w.ip, "10.1.1.1");
    return w;
}

} // namespace

class TestWallSceneTable : public DbTestCase
{
    Q_OBJECT
private:
    void execOk(const QString &sql) const { QCOMPARE(exec(sql), 0); }
    void failOn(const QString &when) const { QVERIFY(TempDb::addFailingTrigger(m_db->mainPath(), when)); }
    void addWall(int id) const { QCOMPARE(::addWall(id), 0); }
    void create(const WindowInfo &w) const { QCOMPARE(WallWindowTable().Create_Window(&w), 0); }
    QStringList liveWindows(int wallId = 1) const
    {
        return rows(QStringLiteral("SELECT %1 FROM dp_wall_window WHERE wall_id = %2 ORDER BY id, user_id")
                        .arg(windowRowText())
                        .arg(wallId));
    }
    QStringList liveAudio(int wallId = 1) const
    {
        return rows(QStringLiteral("SELECT %1 FROM dp_wall_audiostate WHERE wall_id = %2 ORDER BY rowid").arg(audioRowText()).arg(wallId));
    }
    // Every scene row (by wall and id), saved window (by wall, scene, id) and saved audio
    // row (as stored), one table after the other.
    QStringList savedRows() const
    {
        return rows("SELECT (SELECT ifnull(group_concat(wall_id || ':' || id || ':' || name || ':' || user_id, ','), '') FROM"
                    " (SELECT * FROM dp_wall_scene ORDER BY wall_id, id)) || '/' ||"
                    " (SELECT ifnull(group_concat(wall_id || ':' || scene_id || ':' || id, ','), '') FROM"
                    " (SELECT * FROM dp_wall_scene_window ORDER BY wall_id, scene_id, id)) || '/' ||"
                    " (SELECT ifnull(group_concat(wall_id || ':' || scene_id || ':' || volume, ','), '') FROM"
                    " (SELECT * FROM dp_wall_scene_audiostate ORDER BY rowid))");
    }
    // Wall 1 with two user-0 windows and one of user 1, two audio rows; wall 2 with a window.
    void seedWalls() const
    {
        addWall(1);
        addWall(2);
        create(windowInfo(1, 1, 2));
        create(windowInfo(2, 1, 0, "src-2"));
        create(windowInfo(3, 1, 1, "src-3", 1));
        create(windowInfo(1, 2, 0, "other"));
        execOk("UPDATE dp_wall_audiostate SET win_id = 2, volume = 80, mute = 1, delay = 40, status = 1, source_id = 'src-2',"
             " source_url = 'rtsp://a', protocol = 3, b_server = 1, server_ip = '10.0.0.9' WHERE wall_id = 1;"
             "INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, volume) VALUES (1, '10.0.0.2', -1, 60)");
    }
    // The wall used for something else after a scene was saved.
    void changeLiveState() const
    {
        execOk("DELETE FROM dp_wall_window WHERE wall_id = 1 AND id = 1; UPDATE dp_wall_window SET left = 500 WHERE wall_id = 1;"
             "INSERT INTO dp_wall_window (id, wall_id) VALUES (9, 1);"
             "UPDATE dp_wall_audiostate SET win_id = -1, volume = 5, mute = 0, source_id = 'x' WHERE wall_id = 1");
    }

    SceneTableCases<WallSceneTable, WallSceneWindowTable, WallSceneAudioStateTable> cases() const
    {
        return {m_db.get(),
                {"dp_wall", "WallSceneTable", "\t", [] { return ::addWall(1) || ::addWall(2); }, [this] { seedWalls(); },
                 [this] { changeLiveState(); }, [this] { return liveWindows() + liveAudio(); },
                 [this] { return savedRows(); }, "1:5:s:0/1:5:1,1:5:2,1:5:3/"}};
    }

private slots:
    void createRefusals_data() { cases().createRefusals_data(); }
    void createRefusals() { cases().createRefusals(); }
    void createFailuresStoreNothing_data() { cases().createFailuresStoreNothing_data(); }
    void createFailuresStoreNothing() { cases().createFailuresStoreNothing(); }
    void callingWhatIsNotThere() { cases().callingWhatIsNotThere(); }
    void scenesAreListedByIdAndNamed() { cases().scenesAreListedByIdAndNamed(); }
    void scenesWithoutTheirTable() { cases().scenesWithoutTheirTable(); }
    void renameScene() { cases().renameScene(); }
    void failedDeletesKeepTheScenes_data() { cases().failedDeletesKeepTheScenes_data(); }
    void failedDeletesKeepTheScenes() { cases().failedDeletesKeepTheScenes(); }
    void receivedScenes() { cases().receivedScenes(); }
    void noDatabase() { cases().noDatabase(); }
    void writesThatCannotCommitFail_data() { cases().writesThatCannotCommitFail_data(); }
    void writesThatCannotCommitFail() { cases().writesThatCannotCommitFail(); }

    void savedSceneIsCalledBack()
    {
        seedWalls();
        const QStringList windows = liveWindows();
        const QStringList audio = liveAudio();
        const QStringList otherWall = liveWindows(2);
        {
            StdoutCapture out;
            QCOMPARE(WallSceneTable().Create_Scene(1, 5, "大厅", 1), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(rows("SELECT id || '|' || name || '|' || user_id || '|' || wall_id FROM dp_wall_scene"),
                 QStringList{"5|大厅|0|1"});
        // Every live window of the wall, of all users, under the scene's id.
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_wall_scene_window ORDER BY id, user_id").arg(windowRowText())), windows);
        QCOMPARE(rows("SELECT group_concat(scene_id) FROM dp_wall_scene_window"), QStringList{"5,5,5"});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_wall_scene_window WHERE id = 2").arg(windowRowText())),
                 QStringList{"2|1|0|10|20|960|540|30|0|src-2|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9"});
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_wall_scene_audiostate ORDER BY rowid").arg(audioRowText())),
                 (QStringList{"5|1||2|80|1|40|1|src-2|rtsp://a|3|1|10.0.0.9", "5|1|10.0.0.2|-1|60|0|0|0|||0|0|"}));

        changeLiveState();
        QCOMPARE(WallSceneTable().Call_Scene(1, 5, 0), 0);
        // User 0's windows come back; user 1's live window is not the caller's to replace.
        QCOMPARE(rows("SELECT group_concat(id || ':' || user_id || ':' || left) FROM"
                      " (SELECT * FROM dp_wall_window WHERE wall_id = 1 ORDER BY id)"),
                 QStringList{"1:0:10,2:0:10,3:1:500"});
        QCOMPARE(liveWindows().mid(0, 2), windows.mid(0, 2));
        QCOMPARE(liveAudio(), audio);
        QCOMPARE(liveWindows(2), otherWall);
        // The scene is kept for the next call.
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_scene_window"), QStringList{"3"});
    }

    void sceneWithoutAudioLeavesTheAudio()
    {
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", 0), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_scene_window"), QStringList{"3"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_scene_audiostate"), QStringList{"0"});
        changeLiveState();
        const QStringList changedAudio = liveAudio();
        QCOMPARE(WallSceneTable().Call_Scene(1, 5, 0), 0);
        QCOMPARE(rows("SELECT group_concat(id) FROM (SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id)"),
                 QStringList{"1,2,3"});
        QCOMPARE(liveAudio(), changedAudio);
    }

    void namesAndIdsArePerWall()
    {
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", 1), 0);
        execOk("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (7, 'other user', 1, 1)");
        {
            StdoutCapture out; // another user's scene name is taken as well
            QCOMPARE(WallSceneTable().Create_Scene(1, 8, "other user", 1), 4);
            QVERIFY(out.text().endsWith("scene id(8) or name(other user) is\texist\n"));
        }
        QCOMPARE(WallSceneTable().Create_Scene(2, 5, "s", 1), 0);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || scene_id || ':' || id) FROM"
                      " (SELECT * FROM dp_wall_scene_window WHERE wall_id = 2)"),
                 QStringList{"2:5:1"});
    }

    void callingASceneWithoutWindowsClearsTheWall()
    {
        addWall(1);
        execOk("INSERT INTO dp_wall_audiostate (wall_id, ip, volume) VALUES (1, '10.0.0.2', 60)");
        QCOMPARE(WallSceneTable().Create_Scene(1, 4, "empty", 1), 0);
        create(windowInfo(1, 1, 0));
        create(windowInfo(2, 1, 0, "s", 1));
        execOk("UPDATE dp_wall_audiostate SET volume = 1");
        QCOMPARE(WallSceneTable().Call_Scene(1, 4, 0), 0);
        QCOMPARE(rows("SELECT group_concat(id || ':' || user_id) FROM dp_wall_window"), QStringList{"2:1"});
        QCOMPARE(rows("SELECT group_concat(ip || ':' || volume) FROM (SELECT * FROM dp_wall_audiostate ORDER BY rowid)"),
                 QStringList{":100,10.0.0.2:60"});
    }

    void callFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("trigger"); // none: the saved audio table is gone
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("clearing windows") << "BEFORE DELETE ON dp_wall_window" << SQLITE_CONSTRAINT << QByteArray();
        QTest::newRow("copying windows") << "BEFORE INSERT ON dp_wall_window" << SQLITE_CONSTRAINT << QByteArray();
        QTest::newRow("reading audio") << QString() << SQLITE_ERROR << QByteArray();
        // Only the second saved audio row fails: the first one's rewrite is undone as well.
        QTest::newRow("audio")
            << "BEFORE UPDATE ON dp_wall_audiostate WHEN old.ip = '10.0.0.2'" << 4
            << QByteArray("error:] UPDATE `dp_wall_audiostate` SET win_id = ?, volume = ?, mute = ?, delay = ?, status = ?, "
                          "source_id = ?, source_url = ?, protocol = ?, b_server = ?, server_ip = ? WHERE ip = ? AND wall_id = ? \n");
    }
    void callFailuresChangeNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", 1), 0);
        changeLiveState();
        const QStringList windows = liveWindows();
        const QStringList audio = liveAudio();
        if (trigger.isEmpty())
            execOk("DROP TABLE dp_wall_scene_audiostate");
        else
            failOn(trigger);
        StdoutCapture out;
        QCOMPARE(WallSceneTable().Call_Scene(1, 5, 0), result);
        if (report.isEmpty()) {
            QVERIFY(out.text().isEmpty());
        } else {
            QVERIFY(out.text().startsWith("[SQLiteDB::WallSceneTable::Call_Scene:"));
            QVERIFY(out.text().endsWith(report));
        }
        QCOMPARE(liveWindows(), windows);
        QCOMPARE(liveAudio(), audio);
    }

    void deletingScenes()
    {
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "five", 1), 0);
        QCOMPARE(WallSceneTable().Create_Scene(1, 6, "six", 1), 0);
        QCOMPARE(WallSceneTable().Create_Scene(2, 5, "five", 1), 0);
        execOk("INSERT INTO dp_wall_plan_scene (wall_id, plan_id, scene_id, time) VALUES (1, 1, 5, 10)");
        QCOMPARE(WallSceneTable().Delete_Scene(1, 5, 0), 0);
        // The caller's saved windows go; window 3 was saved from user 1.
        QCOMPARE(savedRows(), QStringList{"1:6:six:0,2:5:five:0/1:5:3,1:6:1,1:6:2,1:6:3,2:5:1/1:6:80,1:6:60,2:5:100"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_plan_scene"), QStringList{"1"});
        QCOMPARE(WallSceneTable().Delete_All_Scenes(1), 0);
        QCOMPARE(savedRows(), QStringList{"2:5:five:0/2:5:1/2:5:100"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_plan_scene"), QStringList{"1"});
    }

    void savedWindowsOneByOne()
    {
        const SceneWindowInfo stored = sceneWindow(4, 1, 5, 3);
        QCOMPARE(WallSceneWindowTable().insertSceneWindow(&stored), 0);
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_wall_scene_window").arg(windowRowText())),
                 QStringList{"5|4|1|0|10|20|960|540|30|3|cam-7|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9"});
        for (const SceneWindowInfo &w : {sceneWindow(5, 1, 5, 1), sceneWindow(6, 1, 5, 2), sceneWindow(7, 1, 6, 0),
                                         sceneWindow(8, 2, 5, 0)})
            QCOMPARE(WallSceneWindowTable().insertSceneWindow(&w), 0);

        std::vector<SceneWindowInfo> list{sceneWindow(99, 9, 9, 0)};
        QCOMPARE(WallSceneWindowTable().getSceneWindows(1, 5, list), 0);
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(list[0].id, 99);
        QCOMPARE(list[1].id, 5);
        QCOMPARE(list[2].id, 6);
        // A wall scene keeps no address.
        SceneWindowInfo expected = stored;
        std::memset(expected.ip, 0, sizeof expected.ip);
        QVERIFY(std::memcmp(&list[3], &expected, sizeof expected) == 0);
    }

    void savedWindowFailures()
    {
        StdoutCapture out;
        QCOMPARE(WallSceneWindowTable().insertSceneWindow(nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallSceneWindowTable::insertSceneWindow:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));

        failOn("BEFORE INSERT ON dp_wall_scene_window");
        const SceneWindowInfo w = sceneWindow(4, 1, 5, 3);
        StdoutCapture failed;
        QCOMPARE(WallSceneWindowTable().insertSceneWindow(&w), 4);
        QVERIFY(failed.text().contains(
            "error:] INSERT INTO `dp_wall_scene_window` (scene_id, id, wall_id, user_id, left, top, width, height, input_id, "
            "level, source_id, source_type, media_url, sub_media_url, stream_type, has_audio, protocol, b_server, server_ip) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) \n"));
        QVERIFY(failed.text().endsWith("error:] insert window table error: made to fail !\n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_scene_window"), QStringList{"0"});

        execOk("DROP TABLE dp_wall_scene_window");
        std::vector<SceneWindowInfo> list{w};
        StdoutCapture missing;
        QCOMPARE(WallSceneWindowTable().getSceneWindows(1, 5, list), 0);
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(missing.text().startsWith("[SQLiteDB::WallSceneWindowTable::getSceneWindows:"));
        QVERIFY(missing.text().endsWith("error:] SQL:SELECT scene_id, id, wall_id, user_id, left, top, width, height, input_id, "
                                        "level, source_id, source_type, media_url, sub_media_url, stream_type, has_audio, "
                                        "protocol, b_server, server_ip FROM `dp_wall_scene_window` WHERE wall_id = ? AND "
                                        "scene_id = ? ORDER BY level ASC, rowid ASC LIMIT ?\n"));
    }

    void savedAudioOneByOne()
    {
        const AudioStateInfo stored = audioStateInfo(1, 5, "10.0.0.1");
        QCOMPARE(WallSceneAudioStateTable().insertOne(&stored), 0);
        const AudioStateInfo swapped = audioStateInfo(5, 1, "10.0.0.2");
        QCOMPARE(WallSceneAudioStateTable().insertOne(&swapped), 0);
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_wall_scene_audiostate ORDER BY rowid").arg(audioRowText())),
                 (QStringList{"5|1|10.0.0.1|4|35|1|120|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8",
                              "1|5|10.0.0.2|4|35|1|120|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8"}));

        std::vector<AudioStateInfo> list;
        QCOMPARE(WallSceneAudioStateTable().getList(5, 1, list), 0); // scene id first
        QCOMPARE(list.size(), size_t(1));
        AudioStateInfo expected = stored;
        expected.source_type = 0; // not stored
        QVERIFY(std::memcmp(&list[0], &expected, sizeof expected) == 0);
        QCOMPARE(WallSceneAudioStateTable().getList(6, 1, list), 8);
        QCOMPARE(list.size(), size_t(1));
    }

    void savedAudioFailures()
    {
        StdoutCapture out;
        QCOMPARE(WallSceneAudioStateTable().insertOne(nullptr), 7);
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));

        failOn("BEFORE INSERT ON dp_wall_scene_audiostate");
        const AudioStateInfo a = audioStateInfo(1, 5, "10.0.0.1");
        StdoutCapture failed;
        QCOMPARE(WallSceneAudioStateTable().insertOne(&a), 4);
        QVERIFY(failed.text().startsWith("[SQLiteDB::WallSceneAudioStateTable::insertOne:"));
        QVERIFY(failed.text().endsWith(
            "error:] SQL:INSERT INTO `dp_wall_scene_audiostate` (wall_id, scene_id, ip, win_id, volume, mute, delay, status, "
            "source_id, source_url, protocol, b_server, server_ip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?), error: made "
            "to fail ,  error ret : 19, \n"));
        QVERIFY(!failed.text().contains("secret"));

        execOk("DROP TABLE dp_wall_scene_audiostate");
        std::vector<AudioStateInfo> list;
        StdoutCapture missing;
        QCOMPARE(WallSceneAudioStateTable().getList(5, 1, list), 8);
        QVERIFY(list.empty());
        QVERIFY(missing.text().startsWith("[SQLiteDB::WallSceneAudioStateTable::getList:"));
        QVERIFY(missing.text().contains("error:] SQL:SELECT wall_id, scene_id, ip, win_id,"));
        QVERIFY(missing.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    // A file from another operator PC may declare the columns in another order; the
    // copies name both sides, so every value lands in its own column.
    void copiesFollowColumnNamesNotPositions()
    {
        execOk("DROP TABLE dp_wall_scene_window; CREATE TABLE dp_wall_scene_window (server_ip TEXT, b_server INTEGER,"
             " protocol INTEGER, has_audio INTEGER, stream_type INTEGER, sub_media_url TEXT, media_url TEXT,"
             " source_type INTEGER, source_id TEXT, level INTEGER, input_id INTEGER, height INTEGER, width INTEGER,"
             " top INTEGER, left INTEGER, user_id INTEGER, scene_id INTEGER, wall_id INTEGER, id INTEGER);"
             "DROP TABLE dp_wall_scene_audiostate; CREATE TABLE dp_wall_scene_audiostate (server_ip TEXT, b_server INTEGER,"
             " protocol INTEGER, source_url TEXT, source_id TEXT, status INTEGER, delay INTEGER, mute INTEGER,"
             " volume INTEGER, win_id INTEGER, ip TEXT, scene_id INTEGER, wall_id INTEGER)");
        seedWalls();
        const QStringList windows = liveWindows();
        const QStringList audio = liveAudio();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", 1), 0);
        std::vector<SceneWindowInfo> saved;
        QCOMPARE(WallSceneWindowTable().getSceneWindows(1, 5, saved), 0);
        QCOMPARE(saved.size(), size_t(3));
        QCOMPARE(saved[0].scene_id, 5);
        QCOMPARE(QByteArray(saved[0].source_id), QByteArray("src-2"));
        QCOMPARE(QByteArray(saved[0].server_ip), QByteArray("10.0.0.9"));
        changeLiveState();
        QCOMPARE(WallSceneTable().Call_Scene(1, 5, 0), 0);
        QCOMPARE(liveWindows().mid(0, 2), windows.mid(0, 2));
        QCOMPARE(liveAudio(), audio);
    }

    // A saved scene of more windows than any wall or output shows (a database from
    // outside): every reader of saved windows (the wall's, the matrix's whole scene and
    // one output's) takes the first kMaxListedRows in their order, with one log line, and
    // reads about that many rows.
    void savedWindowsCostTheCap_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("stored");
        for (const char *reader : {"wall", "matrix", "matrix output"}) {
            QTest::addRow("%s, a few", reader) << reader << 10;
            QTest::addRow("%s, a million", reader) << reader << 1000000;
        }
    }
    void savedWindowsCostTheCap()
    {
        QFETCH(QString, reader);
        QFETCH(int, stored);
        const bool wall = reader == "wall";
        const QString table = wall ? "dp_wall_scene_window" : "dp_matrix_scene_window";
        // Stored in reverse: the readers' order (level) is not the table's.
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       QStringLiteral("INSERT INTO %1 (id, wall_id, scene_id, level, source_id%2) "
                                                      "VALUES (?1, 3, 4, %3 - ?1, 'src'%4)")
                                           .arg(table, wall ? "" : ", ip")
                                           .arg(stored + 1)
                                           .arg(wall ? "" : ", '10.0.0.7'"),
                                       1, stored));
        constexpr int cap = SQLiteDB::kMaxListedRows;
        LogCapture log;
        std::vector<SceneWindowInfo> windows;
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        if (wall)
            QCOMPARE(WallSceneWindowTable().getSceneWindows(3, 4, windows), 0);
        else if (reader == "matrix")
            QCOMPARE(MatrixSceneWindowTable().getSceneWindows(3, 4, windows), 0);
        else
            MatrixSceneWindowTable().getSceneWindows(3, 4, std::string("10.0.0.7"), windows);
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        const int kept = std::min(stored, cap);
        QCOMPARE(int(windows.size()), kept);
        QVERIFY2(read <= quint64(cap + 1), qPrintable(QString::number(read)));
        QCOMPARE(windows.front().id, stored);
        QCOMPARE(windows.back().id, stored - kept + 1);
        QCOMPARE(log.count("are stored; the first"), stored > cap ? 1 : 0);
    }

    void readersWithoutDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        std::vector<SceneWindowInfo> windows;
        QCOMPARE(WallSceneWindowTable().getSceneWindows(1, 1, windows), 1);
        std::vector<AudioStateInfo> audio;
        QCOMPARE(WallSceneAudioStateTable().getList(1, 1, audio), 1);
        QVERIFY(windows.empty() && audio.empty());
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestWallSceneTable)
#include "tst_wallscenetable.moc"
