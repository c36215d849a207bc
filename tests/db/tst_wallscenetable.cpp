// Wall scenes: saving a wall's windows and audio, calling them back, listing, naming,
// deleting, scenes received from other operator PCs, and the saved window and audio rows.
#include "db/dboperation.h"
#include "db/walltable.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"
#include "dbtestcase.h"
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

private slots:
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

    void createRefusals_data()
    {
        QTest::addColumn<int>("wallId");
        QTest::addColumn<int>("sceneId");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("null name") << 1 << 6 << QByteArray() << 7 << QByteArray("error:] name param is invalid \n");
        QTest::newRow("no wall") << 3 << 6 << QByteArray("new") << 4
                                 << QByteArray("error:] cann't insert the scene , because the wall(3) is not exist\n");
        QTest::newRow("id taken") << 1 << 5 << QByteArray("new") << 4
                                  << QByteArray("error:] cann't insert the scene , because the scene id(5) or name(new) is\texist\n");
        QTest::newRow("name taken") << 1 << 6 << QByteArray("s5") << 4
                                    << QByteArray("error:] cann't insert the scene , because the scene id(6) or name(s5) is\texist\n");
        QTest::newRow("quote in name") << 1 << 6 << QByteArray("s5' OR '1'='1") << 0 << QByteArray();
    }
    void createRefusals()
    {
        QFETCH(int, wallId);
        QFETCH(int, sceneId);
        QFETCH(QByteArray, name);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s5", 1), 0);
        // Another user's scene of that name counts as well.
        execOk("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (7, 'user one', 1, 1)");
        const QStringList before = savedRows();
        StdoutCapture out;
        QCOMPARE(WallSceneTable().Create_Scene(wallId, sceneId, name.isNull() ? nullptr : name.constData(), 1), result);
        if (result == 0) {
            QVERIFY(out.text().isEmpty());
            QCOMPARE(rows("SELECT name FROM dp_wall_scene WHERE id = 6"), QStringList{QString::fromUtf8(name)});
            return;
        }
        QVERIFY(out.text().startsWith("[SQLiteDB::WallSceneTable::Create_Scene:"));
        QVERIFY(out.text().endsWith(report));
        QCOMPARE(savedRows(), before);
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

    void createFailuresStoreNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("withAudio");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("scene row") << "BEFORE INSERT ON dp_wall_scene" << 1 << 4
                                   << QByteArray("error:] INSERT INTO `dp_wall_scene` (id, name, user_id, wall_id) VALUES (?, ?, ?, ?) \n");
        QTest::newRow("windows") << "BEFORE INSERT ON dp_wall_scene_window" << 1 << 4
                                 << QByteArray("error:] INSERT INTO `dp_wall_scene_window` (scene_id, id, wall_id, user_id,");
        QTest::newRow("audio") << "BEFORE INSERT ON dp_wall_scene_audiostate" << 1 << 4
                               << QByteArray("error:] INSERT INTO `dp_wall_scene_audiostate` (wall_id, scene_id, ip, win_id,");
        QTest::newRow("audio not asked for") << "BEFORE INSERT ON dp_wall_scene_audiostate" << 0 << 0 << QByteArray();
    }
    void createFailuresStoreNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(int, withAudio);
        QFETCH(int, result);
        QFETCH(QByteArray, statement);
        seedWalls();
        failOn(trigger);
        StdoutCapture out;
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", withAudio), result);
        if (result == 0) {
            QCOMPARE(savedRows(), QStringList{"1:5:s:0/1:5:1,1:5:2,1:5:3/"});
            return;
        }
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::WallSceneTable::Create_Scene:"));
        QVERIFY(text.contains(statement));
        QVERIFY(text.endsWith("error:] insert scene table error: made to fail !\n"));
        QCOMPARE(savedRows(), QStringList{"//"});
    }

    void callingWhatIsNotThere()
    {
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(2, 7, "wall two", 1), 0);
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", 1), 0);
        const QStringList windows = liveWindows();
        const QStringList audio = liveAudio();
        for (const auto &call : {std::make_pair(7, 0), std::make_pair(5, 1)}) {
            StdoutCapture out;
            QCOMPARE(WallSceneTable().Call_Scene(1, call.first, call.second), 8);
            QVERIFY(out.text().startsWith("[SQLiteDB::WallSceneTable::Call_Scene:"));
            QVERIFY(out.text().endsWith(QStringLiteral("error:] cann't call the scene's information , because the "
                                                       "wall(1) scene(%1) is not exist\n")
                                            .arg(call.first)
                                            .toLatin1()));
        }
        QCOMPARE(liveWindows(), windows);
        QCOMPARE(liveAudio(), audio);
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

    void scenesAreListedByIdAndNamed()
    {
        addWall(1);
        addWall(2);
        for (int id : {3, 1, 2})
            QCOMPARE(WallSceneTable().Create_Scene(1, id, QByteArray("scene ").append(char('0' + id)).constData(), 1), 0);
        QCOMPARE(WallSceneTable().Create_Scene(2, 4, "wall two", 1), 0);
        execOk("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (0, 'user one', 1, 1)");
        SceneInfo stale;
        std::memset(&stale, 0, sizeof stale);
        stale.id = 99;
        std::vector<SceneInfo> list{stale};
        QCOMPARE(WallSceneTable().Get_SceneInfo(1, list), 0);
        QCOMPARE(list.size(), size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list[size_t(i)].id, i + 1);
            QCOMPARE(list[size_t(i)].wall_id, 1);
            QCOMPARE(QByteArray(list[size_t(i)].name), QByteArray("scene ").append(char('1' + i)));
        }
        QCOMPARE(WallSceneTable().Get_SceneInfo(3, list), 0);
        QVERIFY(list.empty());

        // Names are cut to 63 bytes; a null name reads as empty; another user's scene is not found.
        execOk(QStringLiteral("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (8, '%1', 0, 1), (9, NULL, 0, 1)")
                 .arg(QString(70, 'n')));
        char name[64];
        std::memset(name, 'z', sizeof name);
        QCOMPARE(WallSceneTable().Get_SceneName(1, 8, name), 0);
        QCOMPARE(QByteArray(name), QByteArray(63, 'n'));
        QCOMPARE(WallSceneTable().Get_SceneName(1, 9, name), 0);
        QCOMPARE(QByteArray(name), QByteArray());
        QCOMPARE(WallSceneTable().Get_SceneName(1, 2, name), 0);
        QCOMPARE(QByteArray(name), QByteArray("scene 2"));
        std::strcpy(name, "kept");
        QCOMPARE(WallSceneTable().Get_SceneName(1, 0, name), 0);
        QCOMPARE(WallSceneTable().Get_SceneName(2, 2, name), 0);
        QCOMPARE(QByteArray(name), QByteArray("kept"));
        QCOMPARE(WallSceneTable().Get_SceneInfo(1, list), 0);
        QCOMPARE(list.size(), size_t(5));
        QCOMPARE(QByteArray(list[3].name), QByteArray(63, 'n'));
        QCOMPARE(QByteArray(list[4].name), QByteArray());
    }

    void scenesWithoutTheirTable()
    {
        execOk("DROP TABLE dp_wall_scene");
        SceneInfo stale;
        std::memset(&stale, 0, sizeof stale);
        std::vector<SceneInfo> list{stale};
        char name[64] = "kept";
        StdoutCapture out;
        QCOMPARE(WallSceneTable().Get_SceneInfo(1, list), SQLITE_ERROR);
        QVERIFY(list.empty());
        QCOMPARE(WallSceneTable().Get_SceneName(1, 1, name), 8);
        QCOMPARE(QByteArray(name), QByteArray("kept"));
        QCOMPARE(WallSceneTable().Get_SceneName(1, 1, nullptr), 7);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::WallSceneTable::Get_SceneInfo:"));
        QVERIFY(text.contains(" error:] SQL:SELECT wall_id, id, name FROM `dp_wall_scene` WHERE wall_id = ? AND user_id = 0"
                              " ORDER BY id ASC, rowid ASC\n[SQLiteDB::WallSceneTable::Get_SceneInfo:"));
        QVERIFY(text.contains(" error:] Get user's scene error\n[SQLiteDB::WallSceneTable::Get_SceneName:"));
        QVERIFY(text.contains(" error:] SELECT name FROM `dp_wall_scene` WHERE wall_id = ? AND id = ? AND user_id = 0"
                              " ORDER BY rowid LIMIT 1 \n[SQLiteDB::WallSceneTable::Get_SceneName:"));
        QVERIFY(text.endsWith(" error:] param is invalid \n"));
    }

    void renameScene()
    {
        addWall(1);
        addWall(2);
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "old", 1), 0);
        QCOMPARE(WallSceneTable().Create_Scene(2, 5, "old", 1), 0);
        QCOMPARE(WallSceneTable().Rename_Scene(1, 5, "新"), 0);
        QCOMPARE(WallSceneTable().Rename_Scene(1, 6, "none"), 0);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || name) FROM (SELECT * FROM dp_wall_scene ORDER BY wall_id)"),
                 QStringList{"1:新,2:old"});
        failOn("BEFORE UPDATE ON dp_wall_scene");
        StdoutCapture out;
        QCOMPARE(WallSceneTable().Rename_Scene(1, 5, "again"), 3);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT name FROM dp_wall_scene WHERE wall_id = 1"), QStringList{"新"});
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

    void failedDeletesKeepTheScenes_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("table");
        for (const char *table : {"dp_wall_scene_window", "dp_wall_scene", "dp_wall_scene_audiostate"}) {
            QTest::newRow(QByteArray("one, ").append(table).constData()) << false << table;
            QTest::newRow(QByteArray("all, ").append(table).constData()) << true << table;
        }
    }
    void failedDeletesKeepTheScenes()
    {
        QFETCH(bool, all);
        QFETCH(QString, table);
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "five", 1), 0);
        const QStringList before = savedRows();
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), table));
        StdoutCapture out;
        QCOMPARE(all ? WallSceneTable().Delete_All_Scenes(1) : WallSceneTable().Delete_Scene(1, 5, 0), 5);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(savedRows(), before);
    }

    void receivedScenes()
    {
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "old", 1), 0);
        execOk("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (5, 'same id, wall 2', 0, 2)");
        QCOMPARE(WallSceneTable().Sync_Scene(1, 5, "renamed"), 0);
        QCOMPARE(WallSceneTable().Sync_Scene(1, 8, "new"), 0);
        const QStringList stored = savedRows();
        QCOMPARE(stored, QStringList{"1:5:renamed:0,1:8:new:0,2:5:same id, wall 2:0/1:5:1,1:5:2,1:5:3/1:5:80,1:5:60"});
        struct Case
        {
            const char *name;
            int wallId;
            const char *trigger;
            int result;
            QByteArray report;
        };
        const Case cases[] = {
            {nullptr, 1, nullptr, 7, "error:] name param is invalid \n"},
            {"x", 3, nullptr, 4, "error:] cann't insert the scene , because the wall(3) is not exist\n"},
            {"x", 1, "BEFORE DELETE ON dp_wall_scene", 4, "error:] DELETE FROM `dp_wall_scene` WHERE id = ? AND wall_id = ? \n"},
            {"x", 1, "BEFORE INSERT ON dp_wall_scene", 4, "error:] insert scene table error: made to fail !\n"},
        };
        for (const Case &c : cases) {
            if (c.trigger)
                failOn(c.trigger);
            StdoutCapture out;
            QCOMPARE(WallSceneTable().Sync_Scene(c.wallId, 5, c.name), c.result);
            QVERIFY(out.text().startsWith("[SQLiteDB::WallSceneTable::Sync_Scene:"));
            QVERIFY(out.text().endsWith(c.report));
            QCOMPARE(savedRows(), stored);
            execOk("DROP TRIGGER IF EXISTS f");
        }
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
                                        "scene_id = ? ORDER BY level ASC, rowid ASC\n"));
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

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        WallSceneTable scenes;
        std::vector<SceneInfo> list;
        char name[64] = "kept";
        QCOMPARE(scenes.Create_Scene(1, 1, "s", 1), 1);
        QCOMPARE(scenes.Call_Scene(1, 1, 0), 1);
        QCOMPARE(scenes.Delete_Scene(1, 1, 0), 1);
        QCOMPARE(scenes.Delete_All_Scenes(1), 1);
        QCOMPARE(scenes.Get_SceneInfo(1, list), 1);
        QCOMPARE(scenes.Get_SceneName(1, 1, name), 1);
        QCOMPARE(scenes.Rename_Scene(1, 1, "n"), 1);
        QCOMPARE(scenes.Sync_Scene(1, 1, "n"), 1);
        const SceneWindowInfo w = sceneWindow(1, 1, 1, 0);
        std::vector<SceneWindowInfo> windows;
        QCOMPARE(WallSceneWindowTable().getSceneWindows(1, 1, windows), 1);
        QCOMPARE(WallSceneWindowTable().insertSceneWindow(&w), 1);
        const AudioStateInfo a = audioStateInfo(1, 1, "");
        std::vector<AudioStateInfo> audio;
        QCOMPARE(WallSceneAudioStateTable().getList(1, 1, audio), 1);
        QCOMPARE(WallSceneAudioStateTable().insertOne(&a), 1);
        QVERIFY(dbMutexFree());
    }

    // While another process reads the file no scene write can be stored: each says so
    // with its failure code, and nothing changes.
    void writesThatCannotCommitFail_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("commitReported");
        for (const char *name : {"Create_Scene", "Call_Scene", "Sync_Scene", "insertSceneWindow", "insertOne"})
            QTest::newRow(name) << name << 4 << true;
        for (const char *name : {"Delete_Scene", "Delete_All_Scenes"})
            QTest::newRow(name) << name << 5 << true;
        QTest::newRow("Rename_Scene") << "Rename_Scene" << 3 << false; // no transaction: the update itself is refused
    }
    void writesThatCannotCommitFail()
    {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        QFETCH(bool, commitReported);
        seedWalls();
        QCOMPARE(WallSceneTable().Create_Scene(1, 5, "s", 1), 0);
        changeLiveState();
        const QStringList before = savedRows() + liveWindows() + liveAudio();
        const SceneWindowInfo w = sceneWindow(4, 1, 5, 3);
        const AudioStateInfo a = audioStateInfo(1, 5, "10.0.0.1");

        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        int rc = -1;
        if (operation == "Create_Scene")
            rc = WallSceneTable().Create_Scene(1, 6, "six", 1);
        else if (operation == "Call_Scene")
            rc = WallSceneTable().Call_Scene(1, 5, 0);
        else if (operation == "Sync_Scene")
            rc = WallSceneTable().Sync_Scene(1, 5, "synced");
        else if (operation == "insertSceneWindow")
            rc = WallSceneWindowTable().insertSceneWindow(&w);
        else if (operation == "insertOne")
            rc = WallSceneAudioStateTable().insertOne(&a);
        else if (operation == "Delete_Scene")
            rc = WallSceneTable().Delete_Scene(1, 5, 0);
        else if (operation == "Delete_All_Scenes")
            rc = WallSceneTable().Delete_All_Scenes(1);
        else
            rc = WallSceneTable().Rename_Scene(1, 5, "renamed");
        QCOMPARE(rc, failure);
        QCOMPARE(out.text().contains("error:] COMMIT database is locked\n"), commitReported);
        QVERIFY(dbMutexFree());
        QCOMPARE(savedRows() + liveWindows() + liveAudio(), before);
    }
};

QTEST_GUILESS_MAIN(TestWallSceneTable)
#include "tst_wallscenetable.moc"
