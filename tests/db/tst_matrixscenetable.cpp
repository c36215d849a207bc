// Matrix scenes: saving the windows and audio of every output of a matrix, calling them
// back, listing, naming, deleting, scenes received from other operator PCs, and the saved
// window and audio rows.
#include "db/matrixaudiostatetable.h"
#include "db/matrixscenetable.h"
#include "db/matrixwindowtable.h"
#include "dbtestcase.h"
#include "scenetablecases.h"
#include "logcapture.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

const char *const kA = "10.0.0.1";
const char *const kB = "10.0.0.2";

WindowInfo window(int id, int matrixId, const char *ip, int level, const char *sourceId = "src-1", int userId = 0)
{
    WindowInfo w = windowInfo(id, matrixId, level, sourceId, userId);
    std::strncpy(w.ip, ip, sizeof w.ip - 1);
    return w;
}

SceneWindowInfo sceneWindow(int id, int matrixId, int sceneId, const char *ip, int level)
{
    SceneWindowInfo w = windowInfo<SceneWindowInfo>(id, matrixId, level, "cam-7");
    w.scene_id = sceneId;
    std::strncpy(w.ip, ip, sizeof w.ip - 1);
    return w;
}

} // namespace

class TestMatrixSceneTable : public DbTestCase
{
    Q_OBJECT
private:
    void execOk(const QString &sql) const { QCOMPARE(exec(sql), 0); }
    void failOn(const QString &when) const { QVERIFY(TempDb::addFailingTrigger(m_db->mainPath(), when)); }
    void create(const WindowInfo &w) const { QCOMPARE(MatrixWindowTable().Create_Window(&w), 0); }
    QStringList liveWindows(int matrixId = 1) const
    {
        return rows(QStringLiteral("SELECT %1 || '|' || ip FROM dp_matrix_window WHERE wall_id = %2 ORDER BY ip, id, user_id")
                        .arg(windowRowText())
                        .arg(matrixId));
    }
    QStringList liveAudio(int matrixId = 1) const
    {
        return rows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate WHERE wall_id = %2 ORDER BY ip").arg(audioRowText()).arg(matrixId));
    }
    // Every scene row (by matrix and id), saved window (by matrix, scene, address, id) and
    // saved audio row (as stored), one table after the other.
    QStringList savedRows() const
    {
        return rows("SELECT (SELECT ifnull(group_concat(wall_id || ':' || id || ':' || name || ':' || user_id, ','), '') FROM"
                    " (SELECT * FROM dp_matrix_scene ORDER BY wall_id, id)) || '/' ||"
                    " (SELECT ifnull(group_concat(wall_id || ':' || scene_id || ':' || ip || ':' || id, ','), '') FROM"
                    " (SELECT * FROM dp_matrix_scene_window ORDER BY wall_id, scene_id, ip, id)) || '/' ||"
                    " (SELECT ifnull(group_concat(wall_id || ':' || scene_id || ':' || ip || ':' || volume, ','), '') FROM"
                    " (SELECT * FROM dp_matrix_scene_audiostate ORDER BY rowid))");
    }
    // Matrix 1 with outputs A and B: on A windows 1 and 2, on B window 1 and user 1's
    // window 3; A's audio opened on window 2, B's at volume 60. Matrix 2 with one output and
    // a window.
    void seedMatrices() const
    {
        QCOMPARE(addMatrix(1, {kA, kB}), 0);
        QCOMPARE(addMatrix(2, {"10.0.0.3"}), 0);
        create(window(1, 1, kA, 2));
        create(window(2, 1, kA, 0, "src-2"));
        create(window(1, 1, kB, 1, "src-3"));
        create(window(3, 1, kB, 0, "src-4", 1));
        create(window(1, 2, "10.0.0.3", 0, "other"));
        AudioStateInfo opened = audioStateInfo(1, 0, kA);
        opened.win_id = 2;
        QCOMPARE(MatrixAudioStateTable().updateStatus(opened), 0);
        AudioStateInfo quieter = audioStateInfo(1, 0, kB);
        quieter.volume = 60;
        QCOMPARE(MatrixAudioStateTable().updateVolume(quieter), 0);
    }
    // The matrix used for something else after a scene was saved.
    void changeLiveState() const
    {
        execOk("DELETE FROM dp_matrix_window WHERE wall_id = 1 AND id = 1 AND ip = '10.0.0.1';"
               "UPDATE dp_matrix_window SET left = 500 WHERE wall_id = 1;"
               "INSERT INTO dp_matrix_window (id, wall_id, ip) VALUES (9, 1, '10.0.0.2');"
               "UPDATE dp_matrix_audiostate SET win_id = -1, volume = 5, mute = 0, status = 0, source_id = 'x'"
               " WHERE wall_id = 1");
    }

    SceneTableCases<MatrixSceneTable, MatrixSceneWindowTable, MatrixSceneAudioStateTable> cases() const
    {
        return {m_db.get(),
                {"dp_matrix", "MatrixSceneTable", "  ",
                 [] { return addMatrix(1, {kA, kB}) || addMatrix(2, {"10.0.0.3"}); }, [this] { seedMatrices(); },
                 [this] { changeLiveState(); }, [this] { return liveWindows() + liveAudio(); },
                 [this] { return savedRows(); }, "1:5:s:0/1:5:10.0.0.1:1,1:5:10.0.0.1:2,1:5:10.0.0.2:1,1:5:10.0.0.2:3/"}};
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
        seedMatrices();
        const QStringList windows = liveWindows();
        const QStringList audio = liveAudio();
        const QStringList otherMatrix = liveWindows(2) + liveAudio(2);
        {
            StdoutCapture out;
            QCOMPARE(MatrixSceneTable().Create_Scene(1, 5, "大厅", 1), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(rows("SELECT id || '|' || name || '|' || user_id || '|' || wall_id FROM dp_matrix_scene"),
                 QStringList{"5|大厅|0|1"});
        // Every live window of every output and user, under the scene's id.
        QCOMPARE(rows(QStringLiteral("SELECT %1 || '|' || ip FROM dp_matrix_scene_window ORDER BY ip, id, user_id")
                          .arg(windowRowText())),
                 windows);
        QCOMPARE(rows("SELECT group_concat(scene_id) FROM dp_matrix_scene_window"), QStringList{"5,5,5,5"});
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_matrix_scene_audiostate ORDER BY ip").arg(audioRowText())),
                 (QStringList{"5|1|10.0.0.1|2|100|0|0|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8",
                              "5|1|10.0.0.2|-1|60|0|0|0|||0|0|"}));

        // The saved audio of an output comes back with its stored status, as a matrix row.
        std::vector<AudioStateInfo> saved;
        QCOMPARE(MatrixSceneAudioStateTable().getList(5, kA, saved), 0);
        QCOMPARE(saved.size(), size_t(1));
        QCOMPARE(saved[0].status, 1);
        QCOMPARE(saved[0].wall_type, 0);
        QCOMPARE(saved[0].scene_id, 5);
        QCOMPARE(saved[0].win_id, 2);
        QCOMPARE(QByteArray(saved[0].ip), QByteArray(kA));

        changeLiveState();
        QCOMPARE(MatrixSceneTable().Call_Scene(1, 5, 0), 0);
        // User 0's windows come back on both outputs; user 1's live window is not the
        // caller's to replace.
        QCOMPARE(rows("SELECT group_concat(ip || ':' || id || ':' || user_id || ':' || left) FROM"
                      " (SELECT * FROM dp_matrix_window WHERE wall_id = 1 ORDER BY ip, id)"),
                 QStringList{"10.0.0.1:1:0:10,10.0.0.1:2:0:10,10.0.0.2:1:0:10,10.0.0.2:3:1:500"});
        QCOMPARE(liveWindows().mid(0, 3), windows.mid(0, 3));
        QCOMPARE(liveAudio(), audio);
        QCOMPARE(liveWindows(2) + liveAudio(2), otherMatrix);
        // The scene is kept for the next call.
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_scene_window"), QStringList{"4"});
    }

    void sceneWithoutAudioLeavesTheAudio()
    {
        seedMatrices();
        QCOMPARE(MatrixSceneTable().Create_Scene(1, 5, "s", 0), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_scene_window"), QStringList{"4"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_scene_audiostate"), QStringList{"0"});
        changeLiveState();
        const QStringList changedAudio = liveAudio();
        QCOMPARE(MatrixSceneTable().Call_Scene(1, 5, 0), 0);
        QCOMPARE(liveAudio(), changedAudio);
    }

    void callingASceneWithoutWindowsClearsTheMatrix()
    {
        QCOMPARE(addMatrix(1, {kA, kB}), 0);
        QCOMPARE(MatrixSceneTable().Create_Scene(1, 4, "empty", 1), 0);
        create(window(1, 1, kA, 0));
        create(window(1, 1, kB, 0));
        create(window(2, 1, kB, 0, "s", 1));
        execOk("UPDATE dp_matrix_audiostate SET volume = 1");
        QCOMPARE(MatrixSceneTable().Call_Scene(1, 4, 0), 0);
        QCOMPARE(rows("SELECT group_concat(ip || ':' || id || ':' || user_id) FROM dp_matrix_window"),
                 QStringList{"10.0.0.2:2:1"});
        QCOMPARE(rows("SELECT group_concat(ip || ':' || volume) FROM (SELECT * FROM dp_matrix_audiostate ORDER BY ip)"),
                 QStringList{"10.0.0.1:100,10.0.0.2:100"});
    }

    // A scene received from another operator PC arrives row by row; it may name the audio
    // of some outputs only.
    void callingRewritesOnlyTheSavedAudio()
    {
        QCOMPARE(addMatrix(1, {kA, kB}), 0);
        create(window(1, 1, kA, 0));
        QCOMPARE(MatrixSceneTable().Sync_Scene(1, 6, "received"), 0);
        const SceneWindowInfo onB = sceneWindow(4, 1, 6, kB, 2);
        QCOMPARE(MatrixSceneWindowTable().insertSceneWindow(&onB), 0);
        const AudioStateInfo savedA = audioStateInfo(1, 6, kA);
        QCOMPARE(MatrixSceneAudioStateTable().insertOne(&savedA), 0);
        execOk("UPDATE dp_matrix_audiostate SET win_id = 7, volume = 11, status = 0, source_id = 'changed'");
        const QStringList audioB = rows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate WHERE ip = '10.0.0.2'").arg(audioRowText()));

        QCOMPARE(MatrixSceneTable().Call_Scene(1, 6, 0), 0);
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate WHERE ip = '10.0.0.1'").arg(audioRowText())),
                 QStringList{"1|10.0.0.1|4|35|1|120|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8"});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate WHERE ip = '10.0.0.2'").arg(audioRowText())), audioB);
        QCOMPARE(liveWindows(), QStringList{"4|1|0|10|20|960|540|30|2|cam-7|2|rtsp://user:secret@10.0.0.5/main|"
                                            "rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9|10.0.0.2"});
    }

    void callFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("trigger"); // none: the saved audio table is gone
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("clearing windows") << "BEFORE DELETE ON dp_matrix_window" << 4
                                          << QByteArray("error:] DELETE FROM `dp_matrix_window` WHERE wall_id = ? AND user_id = ? \n");
        QTest::newRow("copying windows") << "BEFORE INSERT ON dp_matrix_window" << SQLITE_CONSTRAINT
                                         << QByteArray(" FROM `dp_matrix_scene_window` WHERE user_id = ? AND wall_id = ? AND scene_id = ? \n");
        QTest::newRow("reading audio") << QString() << SQLITE_ERROR << QByteArray();
        // Only B's saved audio fails: A's rewrite is undone as well.
        QTest::newRow("audio")
            << "BEFORE UPDATE ON dp_matrix_audiostate WHEN old.ip = '10.0.0.2'" << 4
            << QByteArray("error:] UPDATE `dp_matrix_audiostate` SET win_id = ?, volume = ?, mute = ?, delay = ?, status = ?, "
                          "source_id = ?, source_url = ?, protocol = ?, b_server = ?, server_ip = ? WHERE ip = ? AND wall_id = ? \n");
    }
    void callFailuresChangeNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        seedMatrices();
        QCOMPARE(MatrixSceneTable().Create_Scene(1, 5, "s", 1), 0);
        changeLiveState();
        const QStringList live = liveWindows() + liveAudio();
        if (trigger.isEmpty())
            execOk("DROP TABLE dp_matrix_scene_audiostate");
        else
            failOn(trigger);
        StdoutCapture out;
        QCOMPARE(MatrixSceneTable().Call_Scene(1, 5, 0), result);
        if (report.isEmpty()) {
            QVERIFY(out.text().isEmpty());
        } else {
            QVERIFY(out.text().startsWith("[SQLiteDB::MatrixSceneTable::Call_Scene:"));
            QVERIFY(out.text().endsWith(report));
        }
        QCOMPARE(liveWindows() + liveAudio(), live);
    }

    void deletingScenes()
    {
        seedMatrices();
        QCOMPARE(MatrixSceneTable().Create_Scene(1, 5, "five", 1), 0);
        QCOMPARE(MatrixSceneTable().Create_Scene(1, 6, "six", 1), 0);
        QCOMPARE(MatrixSceneTable().Create_Scene(2, 5, "five", 1), 0);
        execOk("INSERT INTO dp_matrix_plan_scene (wall_id, plan_id, scene_id, time) VALUES (1, 1, 5, 10)");
        QCOMPARE(MatrixSceneTable().Delete_Scene(1, 5, 0), 0);
        // The caller's saved windows go; window 3 on B was saved from user 1.
        QCOMPARE(savedRows(), QStringList{"1:6:six:0,2:5:five:0/1:5:10.0.0.2:3,1:6:10.0.0.1:1,1:6:10.0.0.1:2,"
                                          "1:6:10.0.0.2:1,1:6:10.0.0.2:3,2:5:10.0.0.3:1/"
                                          "1:6:10.0.0.1:100,1:6:10.0.0.2:60,2:5:10.0.0.3:100"});
        QCOMPARE(MatrixSceneTable().Delete_All_Scenes(1), 0);
        QCOMPARE(savedRows(), QStringList{"2:5:five:0/2:5:10.0.0.3:1/2:5:10.0.0.3:100"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_plan_scene"), QStringList{"1"});
    }

    void savedWindowsOneByOne()
    {
        const SceneWindowInfo stored = sceneWindow(4, 1, 5, kB, 3);
        QCOMPARE(MatrixSceneWindowTable().insertSceneWindow(&stored), 0);
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 || '|' || ip FROM dp_matrix_scene_window").arg(windowRowText())),
                 QStringList{"5|4|1|0|10|20|960|540|30|3|cam-7|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|"
                             "10.0.0.9|10.0.0.2"});
        for (const SceneWindowInfo &w : {sceneWindow(5, 1, 5, kA, 1), sceneWindow(6, 1, 5, kB, 2), sceneWindow(7, 1, 6, kA, 0),
                                         sceneWindow(8, 2, 5, kA, 0)})
            QCOMPARE(MatrixSceneWindowTable().insertSceneWindow(&w), 0);

        std::vector<SceneWindowInfo> list{sceneWindow(99, 9, 9, "", 0)};
        QCOMPARE(MatrixSceneWindowTable().getSceneWindows(1, 5, list), 0);
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(list[0].id, 99);
        QCOMPARE(list[1].id, 5);
        QCOMPARE(list[2].id, 6);
        QVERIFY(std::memcmp(&list[3], &stored, sizeof stored) == 0);

        std::vector<SceneWindowInfo> onB;
        MatrixSceneWindowTable().getSceneWindows(1, 5, kB, onB);
        QCOMPARE(onB.size(), size_t(2));
        QCOMPARE(onB[0].id, 6);
        QVERIFY(std::memcmp(&onB[1], &stored, sizeof stored) == 0);
    }

    void savedWindowFailures()
    {
        StdoutCapture out;
        QCOMPARE(MatrixSceneWindowTable().insertSceneWindow(nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::MatrixSceneWindowTable::insertSceneWindow:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));

        failOn("BEFORE INSERT ON dp_matrix_scene_window");
        const SceneWindowInfo w = sceneWindow(4, 1, 5, kA, 3);
        StdoutCapture failed;
        QCOMPARE(MatrixSceneWindowTable().insertSceneWindow(&w), 4);
        QVERIFY(failed.text().contains(
            "error:] INSERT INTO `dp_matrix_scene_window` (scene_id, id, wall_id, user_id, left, top, width, height, input_id, "
            "level, source_id, source_type, media_url, sub_media_url, stream_type, has_audio, protocol, b_server, server_ip, ip) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) \n"));
        QVERIFY(failed.text().endsWith("error:] insert window table error: made to fail !\n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_scene_window"), QStringList{"0"});

        execOk("DROP TABLE dp_matrix_scene_window");
        std::vector<SceneWindowInfo> list{w};
        StdoutCapture missing;
        QCOMPARE(MatrixSceneWindowTable().getSceneWindows(1, 5, list), 0);
        MatrixSceneWindowTable().getSceneWindows(1, 5, kA, list);
        QCOMPARE(list.size(), size_t(1));
        const QByteArray text = missing.text();
        QVERIFY(text.startsWith("[SQLiteDB::MatrixSceneWindowTable::getSceneWindows:"));
        QVERIFY(text.contains("error:] SQL:SELECT scene_id, id, wall_id, user_id, left, top, width, height, input_id, "
                              "level, source_id, source_type, media_url, sub_media_url, stream_type, has_audio, "
                              "protocol, b_server, server_ip, ip FROM `dp_matrix_scene_window` WHERE wall_id = ? AND "
                              "scene_id = ? ORDER BY level ASC, rowid ASC LIMIT ?\n"));
        QVERIFY(text.endsWith(" WHERE wall_id = ? AND scene_id = ? AND ip = ? ORDER BY level ASC, rowid ASC LIMIT ?\n"));
    }

    void savedAudioOneByOne()
    {
        const AudioStateInfo stored = audioStateInfo(1, 5, kA);
        {
            LogCapture log;
            QCOMPARE(MatrixSceneAudioStateTable().insertOne(&stored), 0);
            // The statement as prepared: the stream URL's password stays out of the log.
            QVERIFY(log.contains("INSERT INTO `dp_matrix_scene_audiostate` (wall_id, scene_id, ip, win_id, volume, mute, "
                                 "delay, status, source_id, source_url, protocol, b_server, server_ip) VALUES (?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            QVERIFY(!log.lines().join('\n').contains("secret"));
        }
        const AudioStateInfo otherOutput = audioStateInfo(1, 5, kB);
        const AudioStateInfo otherScene = audioStateInfo(1, 6, kA);
        QCOMPARE(MatrixSceneAudioStateTable().insertOne(&otherOutput), 0);
        QCOMPARE(MatrixSceneAudioStateTable().insertOne(&otherScene), 0);
        QCOMPARE(rows(QStringLiteral("SELECT scene_id || '|' || %1 FROM dp_matrix_scene_audiostate ORDER BY rowid LIMIT 1")
                          .arg(audioRowText())),
                 QStringList{"5|1|10.0.0.1|4|35|1|120|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8"});

        std::vector<AudioStateInfo> list;
        QCOMPARE(MatrixSceneAudioStateTable().getList(5, kA, list), 0);
        QCOMPARE(list.size(), size_t(1));
        AudioStateInfo expected = stored;
        expected.wall_id = 0; // not read: the address names the matrix
        expected.wall_type = 0;
        expected.source_type = 0; // not stored
        QVERIFY(std::memcmp(&list[0], &expected, sizeof expected) == 0);
        QCOMPARE(MatrixSceneAudioStateTable().getList(7, kA, list), 8);
        QCOMPARE(MatrixSceneAudioStateTable().getList(5, "10.0.0.9", list), 8);
        QCOMPARE(list.size(), size_t(1));
    }

    void savedAudioFailures()
    {
        StdoutCapture out;
        QCOMPARE(MatrixSceneAudioStateTable().insertOne(nullptr), 7);
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));

        failOn("BEFORE INSERT ON dp_matrix_scene_audiostate");
        const AudioStateInfo a = audioStateInfo(1, 5, kA);
        StdoutCapture failed;
        QCOMPARE(MatrixSceneAudioStateTable().insertOne(&a), 4);
        // The debug line of the statement may come first: QtTest prints it to standard output.
        QVERIFY(failed.text().contains("[SQLiteDB::MatrixSceneAudioStateTable::insertOne:"));
        QVERIFY(failed.text().endsWith(
            "error:] SQL:INSERT INTO `dp_matrix_scene_audiostate` (wall_id, scene_id, ip, win_id, volume, mute, delay, status, "
            "source_id, source_url, protocol, b_server, server_ip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?), error: made "
            "to fail ,  error ret : 19, \n"));
        QVERIFY(!failed.text().contains("secret"));

        execOk("DROP TABLE dp_matrix_scene_audiostate");
        std::vector<AudioStateInfo> list;
        StdoutCapture missing;
        QCOMPARE(MatrixSceneAudioStateTable().getList(5, kA, list), 8);
        QVERIFY(list.empty());
        QVERIFY(missing.text().startsWith("[SQLiteDB::MatrixSceneAudioStateTable::getList:"));
        QVERIFY(missing.text().contains("error:] SQL:SELECT scene_id, ip, win_id,"));
        QVERIFY(missing.text().endsWith("error:] prepare error ret : 1, \n"));
    }


    void readersWithoutDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        std::vector<SceneWindowInfo> windows;
        QCOMPARE(MatrixSceneWindowTable().getSceneWindows(1, 1, windows), 1);
        MatrixSceneWindowTable().getSceneWindows(1, 1, kA, windows);
        std::vector<AudioStateInfo> audio;
        QCOMPARE(MatrixSceneAudioStateTable().getList(1, kA, audio), 1);
        QVERIFY(windows.empty() && audio.empty());
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestMatrixSceneTable)
#include "tst_matrixscenetable.moc"
