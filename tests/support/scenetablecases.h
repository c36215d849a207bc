/*
 * Runs scene operations against a prepared database and compares three things: the result code,
 * the text printed to stdout and the stored rows before and after. The family's callbacks fill the
 * owners and turn rows into text, while SQL and expected messages are written once with the
 * placeholders $scene and $class, which named() fills in. Failures are provoked from outside the
 * tested classes, by triggers, a dropped table, an unreachable path or a reader holding the file.
 * Within a case the order matters: seed first, take the snapshot, set up the failure, then start
 * the capture and make the call.
 */
#pragma once

// The checks that wall scenes and matrix scenes share: both families keep their scene rows
// alike and refuse, list, name, delete and receive them the same way, each in its own
// tables. A test class builds a SceneTableCases for its family and calls one case from
// each of its slots (and _data slots); the family's own checks stay in its test.
#include "db/sceneinfo.h"
#include "db/windowinfo.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <sqlite3.h>
#include <vector>

// What a family has to supply to the shared cases. The row callbacks return text, so two states of
// several tables can be compared as plain lists. seed has to create owners 1 and 2 but no owner 3,
// which the refusal cases use as the missing one.
struct SceneFamily
{
    QByteArray tablePrefix; // "dp_wall" or "dp_matrix"
    QByteArray className; // "WallSceneTable" or "MatrixSceneTable"
    const char *takenGap; // what the refusal of a taken id or name prints before "exist"
    // Creates owners (walls or matrices) 1 and 2 without windows: 0 when stored.
    std::function<int()> addOwners;
    // Owners 1 and 2 with live windows (of users 0 and 1 on owner 1) and audio rows.
    std::function<void()> seed;
    // Owner 1's live windows and audio changed after a scene was saved.
    std::function<void()> changeLiveState;
    // Owner 1's live windows and audio rows, as text.
    std::function<QStringList()> liveRows;
    // Every scene row, saved window and saved audio row, as text.
    std::function<QStringList()> savedRows;
    // savedRows() after the seeded owner 1 was saved as scene 5 "s" without its audio.
    QString savedWithoutAudio;
};

// The three table classes are template parameters, so both families must offer the same method
// names and result codes. The cases expect 0 for success, 1 without a database, 3 for a failed
// rename, 4 for a failed store, 5 for a failed delete, 7 for a bad parameter and 8 for a scene
// that cannot be called or whose name cannot be read.
template <class SceneTable, class SceneWindowTable, class SceneAudioStateTable>
class SceneTableCases
{
public:
    // `db` is null while QtTest runs a _data function: that runs before init() makes the
    // files, and the _data cases read only the family's names.
    SceneTableCases(const FreshDb *db, SceneFamily family) : m_db(db), m_family(std::move(family)) {}

    void createRefusals_data() const
    {
        QTest::addColumn<int>("ownerId");
        QTest::addColumn<int>("sceneId");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
        // "is", the gap and "exist" are joined directly, so takenGap must bring its own spacing.
        // The rows fill in the markers: 5 and "new" give "the scene id(5) or name(new) is".
        const QByteArray taken("error:] cann't insert the scene , because the scene id(%1) or name(%2) is" +
                               QByteArray(m_family.takenGap) + "exist\n");
        QTest::newRow("null name") << 1 << 6 << QByteArray() << 7 << QByteArray("error:] name param is invalid \n");
        // The message says "wall" for matrices as well, so it is not built from the family's
        // names.
        QTest::newRow("no owner") << 3 << 6 << QByteArray("new") << 4
                                  << QByteArray("error:] cann't insert the scene , because the wall(3) is not exist\n");
        QTest::newRow("id taken") << 1 << 5 << QByteArray("new") << 4 << QString(taken).arg(5).arg("new").toUtf8();
        QTest::newRow("name taken") << 1 << 6 << QByteArray("s5") << 4 << QString(taken).arg(6).arg("s5").toUtf8();
        // Another user's scene of that name counts as well.
        QTest::newRow("another user's name") << 1 << 6 << QByteArray("user one") << 4
                                             << QString(taken).arg(6).arg("user one").toUtf8();
        // Ids and names need to be unique only within one owner: owner 1 already holds scene 5
        // "s5", and owner 2 may still take both.
        QTest::newRow("same name, other owner") << 2 << 5 << QByteArray("s5") << 0 << QByteArray();
        // The name has to be stored character for character. Were it pasted into the SQL text, its
        // first quote would end the literal and the rest would be read as SQL.
        QTest::newRow("quote in name") << 1 << 6 << QByteArray("s5' OR '1'='1") << 0 << QByteArray();
    }
    void createRefusals() const
    {
        QFETCH(int, ownerId);
        QFETCH(int, sceneId);
        QFETCH(QByteArray, name);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        m_family.seed();
        QCOMPARE(SceneTable().Create_Scene(1, 5, "s5", 1), 0);
        // Written by SQL to give the scene to user 1; scenes made through Create_Scene are listed
        // as user 0's.
        execOk("INSERT INTO $scene (id, name, user_id, wall_id) VALUES (7, 'user one', 1, 1)");
        const QStringList before = m_family.savedRows();
        StdoutCapture out;
        // constData() of a null QByteArray points to an empty string, so the null name has to be
        // turned into nullptr here to reach the parameter check.
        QCOMPARE(SceneTable().Create_Scene(ownerId, sceneId, name.isNull() ? nullptr : name.constData(), 1), result);
        if (result == 0) {
            QVERIFY(out.text().isEmpty());
            QCOMPARE(db().mainRows(QStringLiteral("SELECT name FROM %1 WHERE wall_id = %2 AND id = %3")
                                       .arg(namedText("$scene"))
                                       .arg(ownerId)
                                       .arg(sceneId)),
                     QStringList{QString::fromUtf8(name)});
            return;
        }
        // Only the two ends of the output are compared, and what the message prints between the
        // method's name and the report is left free.
        QVERIFY(out.text().startsWith(named("[SQLiteDB::$class::Create_Scene:")));
        QVERIFY(out.text().endsWith(report));
        QCOMPARE(m_family.savedRows(), before);
    }

    // Each of the first three rows breaks another stage of saving: the scene row, its windows, its
    // audio. The later the failing stage, the more rows are already written and have to be undone.
    // The expected statements of the last two stages are only the beginning of the SQL, so the
    // case searches for them instead of comparing the whole output.
    void createFailuresStoreNothing_data() const
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("withAudio");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("scene row") << namedText("BEFORE INSERT ON $scene") << 1 << 4
                                   << named("error:] INSERT INTO `$scene` (id, name, user_id, wall_id) VALUES (?, ?, ?, ?) \n");
        QTest::newRow("windows") << namedText("BEFORE INSERT ON $scene_window") << 1 << 4
                                 << named("error:] INSERT INTO `$scene_window` (scene_id, id, wall_id, user_id,");
        // Only the second audio row fails: the first one's saved copy is undone as well.
        QTest::newRow("audio") << namedText("BEFORE INSERT ON $scene_audiostate WHEN new.ip = '10.0.0.2'") << 1 << 4
                               << named("error:] INSERT INTO `$scene_audiostate` (wall_id, scene_id, ip, win_id,");
        // This trigger would fail the insert of any audio row, so a result of 0 shows that the
        // audio table was not written at all.
        QTest::newRow("audio not asked for") << namedText("BEFORE INSERT ON $scene_audiostate") << 0 << 0 << QByteArray();
    }
    void createFailuresStoreNothing() const
    {
        QFETCH(QString, trigger);
        QFETCH(int, withAudio);
        QFETCH(int, result);
        QFETCH(QByteArray, statement);
        m_family.seed();
        // Added after seeding, so that the call under test is the one to meet it.
        QVERIFY(TempDb::addFailingTrigger(db().mainPath(), trigger));
        StdoutCapture out;
        QCOMPARE(SceneTable().Create_Scene(1, 5, "s", withAudio), result);
        if (result == 0) {
            QCOMPARE(m_family.savedRows(), QStringList{m_family.savedWithoutAudio});
            return;
        }
        const QByteArray text = out.text();
        QVERIFY(text.startsWith(named("[SQLiteDB::$class::Create_Scene:")));
        QVERIFY(text.contains(statement));
        QVERIFY(text.endsWith("error:] insert scene table error: made to fail !\n"));
        // "//" is what savedRows() gives when no scene, window or audio row is stored. Any
        // leftover of the half-saved scene would show up here.
        QCOMPARE(m_family.savedRows(), QStringList{"//"});
    }

    void callingWhatIsNotThere() const
    {
        m_family.seed();
        QCOMPARE(SceneTable().Create_Scene(2, 7, "owner two", 1), 0);
        QCOMPARE(SceneTable().Create_Scene(1, 5, "s", 1), 0);
        // The live rows now differ from the saved scene. Without this, a call that wrongly
        // restored scene 5 would leave the same rows behind and go unnoticed.
        m_family.changeLiveState();
        const QStringList live = m_family.liveRows();
        // Scene 7 exists, but under owner 2. Scene 5 is owner 1's, yet the third argument 1 must
        // not find it, while writesThatCannotCommitFail() uses 0 for the same scene. Both count as
        // missing, and neither may touch the live rows.
        for (const auto &call : {std::make_pair(7, 0), std::make_pair(5, 1)}) {
            StdoutCapture out;
            QCOMPARE(SceneTable().Call_Scene(1, call.first, call.second), 8);
            QVERIFY(out.text().startsWith(named("[SQLiteDB::$class::Call_Scene:")));
            QVERIFY(out.text().endsWith(QStringLiteral("error:] cann't call the scene's information , because the "
                                                       "wall(1) scene(%1) is not exist\n")
                                            .arg(call.first)
                                            .toLatin1()));
        }
        QCOMPARE(m_family.liveRows(), live);
    }

    void scenesAreListedByIdAndNamed() const
    {
        QCOMPARE(m_family.addOwners(), 0);
        // Created out of order, so the list comes back as 1, 2, 3 only if it is sorted by id and
        // not by insertion.
        for (int id : {3, 1, 2})
            QCOMPARE(SceneTable().Create_Scene(1, id, QByteArray("scene ").append(char('0' + id)).constData(), 1), 0);
        QCOMPARE(SceneTable().Create_Scene(2, 4, "owner two", 1), 0);
        // With id 0 this scene would head the list if the user were not part of the query.
        execOk("INSERT INTO $scene (id, name, user_id, wall_id) VALUES (0, 'user one', 1, 1)");
        SceneInfo stale;
        std::memset(&stale, 0, sizeof stale);
        stale.id = 99;
        // The list starts with a stale entry to show that Get_SceneInfo replaces the contents:
        // three scenes must give size 3, not 4.
        std::vector<SceneInfo> list{stale};
        QCOMPARE(SceneTable().Get_SceneInfo(1, list), 0);
        QCOMPARE(list.size(), size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list[size_t(i)].id, i + 1);
            QCOMPARE(list[size_t(i)].wall_id, 1);
            QCOMPARE(QByteArray(list[size_t(i)].name), QByteArray("scene ").append(char('1' + i)));
        }
        // An owner without scenes still empties the list.
        QCOMPARE(SceneTable().Get_SceneInfo(3, list), 0);
        QVERIFY(list.empty());

        // Names are cut to 63 bytes; a null name reads as empty; another user's scene is not found.
        QCOMPARE(db().mainExec(QStringLiteral("INSERT INTO %1 (id, name, user_id, wall_id) VALUES (8, '%2', 0, 1), (9, NULL, 0, 1)")
                                   .arg(namedText("$scene"), QString(70, 'n'))),
                 0);
        char name[64];
        // Filling all 64 bytes leaves no terminator in the buffer. The stored 70 characters must
        // therefore come back as 63 plus a zero byte that Get_SceneName writes itself.
        std::memset(name, 'z', sizeof name);
        QCOMPARE(SceneTable().Get_SceneName(1, 8, name), 0);
        QCOMPARE(QByteArray(name), QByteArray(63, 'n'));
        QCOMPARE(SceneTable().Get_SceneName(1, 9, name), 0);
        QCOMPARE(QByteArray(name), QByteArray());
        QCOMPARE(SceneTable().Get_SceneName(1, 2, name), 0);
        QCOMPARE(QByteArray(name), QByteArray("scene 2"));
        // A name that is not found is no error: the result is 0 and the caller's buffer stays as
        // it was. Scene 0 belongs to user 1, and scene 2 to owner 1 rather than owner 2.
        std::strcpy(name, "kept");
        QCOMPARE(SceneTable().Get_SceneName(1, 0, name), 0);
        QCOMPARE(SceneTable().Get_SceneName(2, 2, name), 0);
        QCOMPARE(QByteArray(name), QByteArray("kept"));
        QCOMPARE(SceneTable().Get_SceneInfo(1, list), 0);
        // Scenes 1, 2, 3, 8 and 9, so the long name sits at index 3 and the null one at index 4;
        // user 1's scene 0 is still left out.
        QCOMPARE(list.size(), size_t(5));
        QCOMPARE(QByteArray(list[3].name), QByteArray(63, 'n'));
        QCOMPARE(QByteArray(list[4].name), QByteArray());
    }

    // With the table gone, the list is still emptied but the name buffer is kept, and the two
    // readers fail with different codes. The null buffer gives 7 instead of 8, so the parameter is
    // checked before the query's failure can count.
    void scenesWithoutTheirTable() const
    {
        execOk("DROP TABLE $scene");
        SceneInfo stale;
        std::memset(&stale, 0, sizeof stale);
        std::vector<SceneInfo> list{stale};
        char name[64] = "kept";
        StdoutCapture out;
        QCOMPARE(SceneTable().Get_SceneInfo(1, list), SQLITE_ERROR);
        QVERIFY(list.empty());
        QCOMPARE(SceneTable().Get_SceneName(1, 1, name), 8);
        QCOMPARE(QByteArray(name), QByteArray("kept"));
        QCOMPARE(SceneTable().Get_SceneName(1, 1, nullptr), 7);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith(named("[SQLiteDB::$class::Get_SceneInfo:")));
        // Each expected piece runs from the end of one report into the start of the next, so the
        // pieces together also fix the order of the messages.
        QVERIFY(text.contains(named(" error:] SQL:SELECT wall_id, id, name FROM `$scene` WHERE wall_id = ? AND user_id = 0"
                                    " ORDER BY id ASC, rowid ASC\n[SQLiteDB::$class::Get_SceneInfo:")));
        QVERIFY(text.contains(named(" error:] Get user's scene error\n[SQLiteDB::$class::Get_SceneName:")));
        QVERIFY(text.contains(named(" error:] SELECT name FROM `$scene` WHERE wall_id = ? AND id = ? AND user_id = 0"
                                    " ORDER BY rowid LIMIT 1 \n[SQLiteDB::$class::Get_SceneName:")));
        QVERIFY(text.endsWith(" error:] param is invalid \n"));
    }

    // Both owners hold a scene 5 named "old", so an update that matched the id alone would rename
    // two rows. Renaming the missing scene 6 returns 0 and adds no row. A refused update returns
    // 3, prints nothing and keeps the earlier name.
    void renameScene() const
    {
        QCOMPARE(m_family.addOwners(), 0);
        QCOMPARE(SceneTable().Create_Scene(1, 5, "old", 1), 0);
        QCOMPARE(SceneTable().Create_Scene(2, 5, "old", 1), 0);
        QCOMPARE(SceneTable().Rename_Scene(1, 5, "新"), 0);
        QCOMPARE(SceneTable().Rename_Scene(1, 6, "none"), 0);
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || name) FROM (SELECT * FROM $scene ORDER BY wall_id)"),
                 QStringList{"1:新,2:old"});
        QVERIFY(TempDb::addFailingTrigger(db().mainPath(), namedText("BEFORE UPDATE ON $scene")));
        StdoutCapture out;
        QCOMPARE(SceneTable().Rename_Scene(1, 5, "again"), 3);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT name FROM $scene WHERE wall_id = 1"), QStringList{"新"});
    }

    void failedDeletesKeepTheScenes_data() const
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("table");
        // Three tables, each tried with deleting one scene and deleting all, make six rows. Since
        // each table fails in turn, whatever was deleted before the failure has to be put back, in
        // whichever order the tables are cleared.
        for (const char *suffix : {"_scene_window", "_scene", "_scene_audiostate"}) {
            const QByteArray table = m_family.tablePrefix + suffix;
            QTest::newRow(QByteArray("one, " + table).constData()) << false << QString(table);
            QTest::newRow(QByteArray("all, " + table).constData()) << true << QString(table);
        }
    }
    void failedDeletesKeepTheScenes() const
    {
        QFETCH(bool, all);
        QFETCH(QString, table);
        m_family.seed();
        QCOMPARE(SceneTable().Create_Scene(1, 5, "five", 1), 0);
        const QStringList before = m_family.savedRows();
        // Done after the snapshot. Deleting from the table has to fail while its rows stay
        // readable, because savedRows() reads them again at the end.
        QVERIFY(TempDb::makeTableFail(db().mainPath(), table));
        StdoutCapture out;
        QCOMPARE(all ? SceneTable().Delete_All_Scenes(1) : SceneTable().Delete_Scene(1, 5, 0), 5);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(m_family.savedRows(), before);
    }

    void receivedScenes() const
    {
        m_family.seed();
        QCOMPARE(SceneTable().Create_Scene(1, 5, "old", 1), 0);
        const QStringList copies = savedCopies();
        // Owner 2 gets the same scene id, so a Sync_Scene that matched by id alone would replace
        // or remove this row too.
        execOk("INSERT INTO $scene (id, name, user_id, wall_id) VALUES (5, 'same id, owner 2', 0, 2)");
        QCOMPARE(SceneTable().Sync_Scene(1, 5, "renamed"), 0);
        QCOMPARE(SceneTable().Sync_Scene(1, 8, "new"), 0);
        // Only scene rows are written: the saved windows and audio come separately.
        QCOMPARE(rows("SELECT group_concat(wall_id || ':' || id || ':' || name || ':' || user_id) FROM"
                      " (SELECT * FROM $scene ORDER BY wall_id, id)"),
                 QStringList{"1:5:renamed:0,1:8:new:0,2:5:same id, owner 2:0"});
        QCOMPARE(savedCopies(), copies);
        const QStringList stored = m_family.savedRows();
        // One refused call of Sync_Scene. trigger is null where the refusal comes from the
        // arguments and no write has to be made to fail.
        struct Case
        {
            const char *name;
            int ownerId;
            const char *trigger;
            int result;
            QByteArray report;
        };
        const Case cases[] = {
            {nullptr, 1, nullptr, 7, "error:] name param is invalid \n"},
            {"x", 3, nullptr, 4, "error:] cann't insert the scene , because the wall(3) is not exist\n"},
            {"x", 1, "BEFORE DELETE ON $scene", 4, named("error:] DELETE FROM `$scene` WHERE id = ? AND wall_id = ? \n")},
            {"x", 1, "BEFORE INSERT ON $scene", 4, "error:] insert scene table error: made to fail !\n"},
        };
        // Sync_Scene replaces a scene by deleting its row and inserting a new one. In the last
        // case the old row is thus already gone when the insert fails, and comparing with stored
        // shows that the deletion was rolled back.
        for (const Case &c : cases) {
            if (c.trigger)
                QVERIFY(TempDb::addFailingTrigger(db().mainPath(), namedText(c.trigger)));
            StdoutCapture out;
            QCOMPARE(SceneTable().Sync_Scene(c.ownerId, 5, c.name), c.result);
            QVERIFY(out.text().startsWith(named("[SQLiteDB::$class::Sync_Scene:")));
            QVERIFY(out.text().endsWith(c.report));
            QCOMPARE(m_family.savedRows(), stored);
            // The trigger is removed each round, so that the next case meets only its own failure.
            // IF EXISTS covers the rounds that added none.
            execOk("DROP TRIGGER IF EXISTS f");
        }
    }

    // The scene operations and the two inserts; each family checks its own readers.
    void noDatabase() const
    {
        QTemporaryDir dir;
        // SQLite creates a missing file but not a missing directory, so nothing can be opened
        // under "missing".
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        SceneTable scenes;
        std::vector<SceneInfo> list;
        char name[64] = "kept";
        QCOMPARE(scenes.Create_Scene(1, 1, "s", 1), 1);
        QCOMPARE(scenes.Call_Scene(1, 1, 0), 1);
        QCOMPARE(scenes.Delete_Scene(1, 1, 0), 1);
        QCOMPARE(scenes.Delete_All_Scenes(1), 1);
        QCOMPARE(scenes.Get_SceneInfo(1, list), 1);
        QCOMPARE(scenes.Get_SceneName(1, 1, name), 1);
        QCOMPARE(QByteArray(name), QByteArray("kept"));
        QCOMPARE(scenes.Rename_Scene(1, 1, "n"), 1);
        QCOMPARE(scenes.Sync_Scene(1, 1, "n"), 1);
        const SceneWindowInfo w = savedWindow();
        QCOMPARE(SceneWindowTable().insertSceneWindow(&w), 1);
        const AudioStateInfo a = savedAudio();
        QCOMPARE(SceneAudioStateTable().insertOne(&a), 1);
        // Calls that give up early must release the database mutex too, or the next database call
        // would block.
        QVERIFY(dbMutexFree());
    }

    // While another process reads the file no scene write can be stored: each says so
    // with its failure code, and nothing changes.
    static void writesThatCannotCommitFail_data()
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
    void writesThatCannotCommitFail() const
    {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        QFETCH(bool, commitReported);
        m_family.seed();
        QCOMPARE(SceneTable().Create_Scene(1, 5, "s", 1), 0);
        // Makes the live rows differ from scene 5, so that a Call_Scene which took effect despite
        // its failure code would change the comparison at the end.
        m_family.changeLiveState();
        const QStringList before = m_family.savedRows() + m_family.liveRows();
        const SceneWindowInfo w = savedWindow();
        const AudioStateInfo a = savedAudio();

        // The reader's shared lock lets a write transaction run its statements but stops its
        // COMMIT, which needs the exclusive lock when SQLite uses a rollback journal. It is held
        // until the case ends; the final comparison only reads, which shared locks allow.
        ReadTransaction reader(db().mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        int rc = -1;
        // The last branch takes any name not listed before it, so a new data row needs a branch of
        // its own or it would run Rename_Scene.
        if (operation == "Create_Scene")
            rc = SceneTable().Create_Scene(1, 6, "six", 1);
        else if (operation == "Call_Scene")
            rc = SceneTable().Call_Scene(1, 5, 0);
        else if (operation == "Sync_Scene")
            rc = SceneTable().Sync_Scene(1, 5, "synced");
        else if (operation == "insertSceneWindow")
            rc = SceneWindowTable().insertSceneWindow(&w);
        else if (operation == "insertOne")
            rc = SceneAudioStateTable().insertOne(&a);
        else if (operation == "Delete_Scene")
            rc = SceneTable().Delete_Scene(1, 5, 0);
        else if (operation == "Delete_All_Scenes")
            rc = SceneTable().Delete_All_Scenes(1);
        else
            rc = SceneTable().Rename_Scene(1, 5, "renamed");
        QCOMPARE(rc, failure);
        QCOMPARE(out.text().contains("error:] COMMIT database is locked\n"), commitReported);
        QVERIFY(dbMutexFree());
        QCOMPARE(m_family.savedRows() + m_family.liveRows(), before);
    }

private:
    // `text` with $scene and $class replaced by the family's names.
    QByteArray named(QByteArray text) const
    {
        // Replacing "$scene" also serves the longer table names: for "dp_wall", "$scene_window"
        // becomes "dp_wall_scene_window".
        return text.replace("$scene", m_family.tablePrefix + "_scene").replace("$class", m_family.className);
    }
    QString namedText(const char *text) const { return QString::fromUtf8(named(text)); }
    QStringList rows(const char *sql) const { return db().mainRows(namedText(sql)); }
    void execOk(const char *sql) const { QCOMPARE(db().mainExec(namedText(sql)), 0); }
    // Every saved window and audio row, whole.
    QStringList savedCopies() const
    {
        // Each table is reduced to one line of text. total() gives 0.0 on an empty table where
        // sum() would give NULL, but group_concat() is NULL without rows and would make the whole
        // audio line NULL, so the scene has to be saved with its audio first.
        return rows("SELECT count(*) || '|' || total(id) || '|' || total(level) FROM $scene_window") +
               rows("SELECT count(*) || '|' || total(volume) || '|' || group_concat(ip) FROM $scene_audiostate");
    }
    // Window 4 of wall 1 at level 3, belonging to scene 5. It is used only where the insert must
    // fail, so no row with these values is expected in the tables.
    static SceneWindowInfo savedWindow()
    {
        SceneWindowInfo w = windowInfo<SceneWindowInfo>(4, 1, 3);
        w.scene_id = 5;
        std::strcpy(w.ip, "10.0.0.1");
        return w;
    }
    static AudioStateInfo savedAudio() { return audioStateInfo(1, 5, "10.0.0.1"); }

    // Only for the cases themselves: a _data function that came here would meet the null pointer.
    const FreshDb &db() const
    {
        Q_ASSERT(m_db);
        return *m_db;
    }

    // Not owned: the caller's FreshDb has to outlive this object.
    const FreshDb *m_db;
    SceneFamily m_family;
};
