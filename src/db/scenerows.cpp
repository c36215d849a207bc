/*
 * Stores, applies, deletes, lists and renames the scenes of walls and matrices, and reads and
 * writes single saved window and audio rows. The caller supplies the table names, so one body of
 * code serves both families. Multi-step changes run in one DbOperation transaction: checks come
 * first, the first failing statement rolls back, and finish() commits. Creating a scene copies the
 * live tables with the statements from savedcopy, and calling one hands the open transaction to
 * restoreSavedCopy.
 */
#include "db/scenerows.h"

#include "db/dboperation.h"
#include "db/tableslice.h"

#include <QDebug>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace SQLiteDB {

namespace {

// The scene row of a new or received scene; a failure is reported under `function`.
bool insertSceneRow(sqlite3 *db, const char *function, const std::string &table, int wallId, int sceneId,
                    const char *name)
{
    // The row belongs to user 0, the only user that the scene lists, readNextId and findIdOrName
    // look at.
    Statement insert(db, "INSERT INTO " + quoted(table) + " (id, name, user_id, wall_id) VALUES (?, ?, ?, ?)");
    if (insert.bindInt(sceneId).bindText(name).bindInt(0).bindInt(wallId).run() == SQLITE_OK)
        return true;
    report(function, __LINE__, "%s \n", insert.sql());
    report(function, __LINE__, "insert scene table error: %s !\n", insert.errorMessage());
    return false;
}

using Body = std::function<int(DbOperation &)>;

// Refuses a null name (7) before the database is opened, and a missing wall (4, rolled
// back); otherwise runs `body` on the open operation and returns its result.
int storeScene(const char *function, const OwnerCheck &ownerExists, int wallId, const char *name, const Body &body)
{
    // Only a null name is refused; an empty one passes.
    if (!name) {
        report(function, __LINE__, "name param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Checked on the operation's own connection, so the check and the writes that follow belong to
    // the same transaction.
    if (!ownerExists(op.db(), wallId)) {
        report(function, __LINE__, "cann't insert the scene , because the wall(%d) is not exist\n", wallId);
        op.rollback();
        return 4;
    }
    // The body must end the operation itself, by finish() or rollback(), since nothing is done
    // with it after this.
    return body(op);
}

// DELETE statements with the values they bind, run in order in one transaction; the first
// failure rolls back: 0; 5; 1.
using BoundDelete = std::pair<std::string, std::vector<int>>;

int deleteInOrder(const char *function, const std::vector<BoundDelete> &deletes)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    for (const BoundDelete &remove : deletes) {
        Statement statement(op.db(), remove.first);
        // Values bind in list order, so each list must follow the placeholders of its own
        // statement.
        for (int value : remove.second)
            statement.bindInt(value);
        // A DELETE that matches no row also succeeds, so removing a scene that does not exist
        // gives 0.
        if (statement.run() != SQLITE_OK) {
            // The scene stays whole rather than half-deleted.
            op.rollback();
            return 5;
        }
    }
    return op.finish(5, function, __LINE__);
}

} // namespace

// Stores the scene row and its copies of the live windows, plus the audio rows when withAudio is
// not 0, all or nothing. takenGap is the text between "is" and "exist" in the report of a taken id
// or name, so it must bring its own spaces: " already " gives "is already exist".
int createScene(const char *function, const SceneTables &tables, const OwnerCheck &ownerExists, const char *takenGap,
                int wallId, int sceneId, const char *name, int withAudio)
{
    return storeScene(function, ownerExists, wallId, name, [&](DbOperation &op) {
        // One row is enough to refuse: with scene 3 named "A" on the wall, both a new scene 3
        // named "B" and a new scene 4 named "A" give 4. The lookup is per wall and covers the rows
        // of every user.
        Statement taken(op.db(), "SELECT id FROM " + quoted(tables.sceneTable) +
                                     " WHERE wall_id = ? AND (id = ? OR name = ?) LIMIT 1");
        taken.bindInt(wallId).bindInt(sceneId).bindText(name);
        if (rowExists(taken, function, __LINE__)) {
            report(function, __LINE__, "cann't insert the scene , because the scene id(%d) or name(%s) is%sexist\n",
                   sceneId, name, takenGap);
            op.rollback();
            return 4;
        }
        if (!insertSceneRow(op.db(), function, tables.sceneTable, wallId, sceneId, name)) {
            op.rollback();
            return 4;
        }
        std::vector<std::string> copies{saveWindowsSql(tables.copy)};
        if (withAudio != 0)
            copies.push_back(saveAudioStatesSql(tables.copy));
        for (const std::string &sql : copies) {
            Statement copy(op.db(), sql);
            // Both statements take the scene id, then the wall id, so one loop can run either.
            if (copy.bindInt(sceneId).bindInt(wallId).run() != SQLITE_OK) {
                report(function, __LINE__, "%s \n", copy.sql());
                report(function, __LINE__, "insert scene table error: %s !\n", copy.errorMessage());
                op.rollback();
                return 4;
            }
        }
        return op.finish(4, function, __LINE__);
    });
}

// Replaces only the scene row; windows and audio already saved under this id stay as they are.
// Unlike createScene, it does not look for another scene holding the name.
int syncScene(const char *function, const SceneTables &tables, const OwnerCheck &ownerExists, int wallId, int sceneId,
              const char *name)
{
    return storeScene(function, ownerExists, wallId, name, [&](DbOperation &op) {
        // Deleting nothing is no failure, so a scene received for the first time takes the same
        // path as one that replaces a stored row.
        Statement remove(op.db(), "DELETE FROM " + quoted(tables.sceneTable) + " WHERE id = ? AND wall_id = ?");
        if (remove.bindInt(sceneId).bindInt(wallId).run() != SQLITE_OK) {
            report(function, __LINE__, "%s \n", remove.sql());
            op.rollback();
            return 4;
        }
        if (!insertSceneRow(op.db(), function, tables.sceneTable, wallId, sceneId, name)) {
            // The received row replaces the old one, or the old one stays.
            op.rollback();
            return 4;
        }
        return op.finish(4, function, __LINE__);
    });
}

int callScene(const char *function, const SceneTables &tables, int wallId, int sceneId, int userId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // This check must come before the restore: for an unknown scene, restoreSavedCopy would delete
    // the user's live windows and find nothing to put in their place.
    Statement scene(op.db(), "SELECT id FROM " + quoted(tables.sceneTable) +
                                 " WHERE id = ? AND wall_id = ? AND user_id = ? LIMIT 1");
    scene.bindInt(sceneId).bindInt(wallId).bindInt(userId);
    if (!rowExists(scene, function, __LINE__)) {
        report(function, __LINE__, "cann't call the scene's information , because the wall(%d) scene(%d) is not exist\n",
               wallId, sceneId);
        op.rollback();
        return 8;
    }
    // Commits or rolls back the operation itself, so its code is returned unchanged.
    return restoreSavedCopy(op, function, tables.copy, wallId, sceneId, userId);
}

int deleteScene(const char *function, const SceneTables &tables, int wallId, int sceneId, int userId)
{
    // Each value list follows its own WHERE: for wall 2, scene 5, user 0 the windows bind 2, 5, 0
    // but the scene row binds 5, 2, 0. The audio statement has no user condition, so it clears the
    // scene's audio rows whichever user is given.
    return deleteInOrder(function, {
        {"DELETE FROM " + quoted(tables.copy.savedWindowTable) + " WHERE wall_id = ? AND scene_id = ? AND user_id = ?",
         {wallId, sceneId, userId}},
        {"DELETE FROM " + quoted(tables.sceneTable) + " WHERE id = ? AND wall_id = ? AND user_id = ?",
         {sceneId, wallId, userId}},
        {"DELETE FROM " + quoted(tables.copy.savedAudioStateTable) + " WHERE wall_id = ? AND scene_id = ?",
         {wallId, sceneId}},
    });
}

int deleteAllScenes(const char *function, const SceneTables &tables, int wallId)
{
    // No user condition here: the saved rows of every user on the wall go, in one transaction.
    std::vector<BoundDelete> deletes;
    for (const std::string *table : {&tables.copy.savedWindowTable, &tables.sceneTable, &tables.copy.savedAudioStateTable})
        deletes.push_back({"DELETE FROM " + quoted(*table) + " WHERE wall_id = ?", {wallId}});
    return deleteInOrder(function, deletes);
}

namespace {

// The wall's user-0 scenes by id, from just after `after`.
int readSceneRows(const char *function, const std::string &sceneTable, int wallId, const SliceKey &after, int limit,
                  std::vector<SceneInfo> &out, std::vector<SliceKey> *keys)
{
    // The "id" entry is the key that orders the rows and from which a later slice resumes. When
    // the query cannot be prepared, the last function reports it and supplies the code to return.
    const SliceQuery query{sceneTable, "wall_id, id, name", "wall_id = ? AND user_id = 0",
                           [wallId](Statement &statement) { statement.bindInt(wallId); }, {"id"},
                           [](const char *operation, const Statement &statement) {
                               report(operation, __LINE__, "SQL:%s\n", statement.sql());
                               report(operation, __LINE__, "Get user's scene error\n");
                               return statement.prepareResult();
                           }};
    return readSlice(function, query, after, limit, [&out](const Statement &statement) {
        SceneInfo scene;
        std::memset(&scene, 0, sizeof scene);
        scene.wall_id = statement.intValue("wall_id");
        scene.id = statement.intValue("id");
        statement.textValue("name", scene.name, sizeof scene.name);
        out.push_back(scene);
    }, keys);
}

} // namespace

int readSceneInfo(const char *function, const std::string &sceneTable, int wallId, std::vector<SceneInfo> &out)
{
    out.clear();
    // An empty key starts at the first scene, -1 sets no limit, and no keys are collected.
    return readSceneRows(function, sceneTable, wallId, SliceKey(), -1, out, nullptr);
}

// Appends without clearing, so a caller can gather several pages in one list by passing the last
// key it got as the next `after`.
int readScenePage(const char *function, const std::string &sceneTable, int wallId, const SliceKey &after, int limit,
                  std::vector<SceneInfo> &out, std::vector<SliceKey> &keys)
{
    return readSceneRows(function, sceneTable, wallId, after, limit, out, &keys);
}

// Gives the number after the highest id of user 0 and does not fill gaps: ids 0, 1 and 4 give 5.
// nextId is 0 on every failure as well as for a wall without rows.
int readNextId(const char *function, const std::string &table, int wallId, int &nextId)
{
    nextId = 0;
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement highest(op.db(), "SELECT max(id) AS id FROM " + quoted(table) + " WHERE wall_id = ? AND user_id = 0");
    highest.bindInt(wallId);
    // max() without GROUP BY yields one row even for an empty table, so anything but a row here is
    // a failed query.
    if (highest.step() != SQLITE_ROW) {
        report(function, __LINE__, "%s \n", highest.sql());
        return 8;
    }
    // A null maximum means there were no rows, and nextId keeps its 0.
    if (!highest.isNull("id"))
        nextId = highest.intValue("id") + 1;
    return 0;
}

// Tells which of the two is taken on the wall among user-0 rows: 0 neither, 1 the id, 2 only the
// name on the row found, 8 for a failed query. `order` goes into the SQL as it stands and decides
// which row answers when one holds the id and another the name. Ordered by id, rows (1, "A") and
// (3, "B") asked for id 3 or name "A" give 2, because row 1 comes first.
int findIdOrName(const char *function, const std::string &table, const std::string &order, int wallId, int id,
                 const std::string &name)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT id = ? AS same_id FROM " + quoted(table) +
                                 " WHERE wall_id = ? AND user_id = 0 AND (id = ? OR name = ?)"
                                 " ORDER BY " + order + ", rowid LIMIT 1");
    // The id binds twice, first for the same_id column and again in the WHERE after the wall.
    query.bindInt(id).bindInt(wallId).bindInt(id).bindText(name);
    const int rc = query.step();
    if (rc == SQLITE_ROW)
        return query.intValue("same_id") ? 1 : 2;
    if (rc == SQLITE_DONE)
        return 0;
    report(function, __LINE__, "%s \n", query.sql());
    return 8;
}

// The buffer must hold as many bytes as SceneInfo::name, 64, because all of them are cleared
// before the name is written.
int readSceneName(const char *function, const std::string &sceneTable, int wallId, int sceneId, char *name)
{
    if (!name) {
        report(function, __LINE__, "param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT name FROM " + quoted(sceneTable) +
                                 " WHERE wall_id = ? AND id = ? AND user_id = 0 ORDER BY rowid LIMIT 1");
    query.bindInt(wallId).bindInt(sceneId);
    const int rc = query.step();
    if (rc == SQLITE_ROW) {
        // A null name reads as empty.
        std::memset(name, 0, sizeof SceneInfo::name);
        query.textValue("name", name, sizeof SceneInfo::name);
        return 0;
    }
    if (rc != SQLITE_DONE) {
        report(function, __LINE__, "%s \n", query.sql());
        return 8;
    }
    // A missing scene also gives 0 and leaves the buffer untouched, so the caller should give it a
    // known value beforehand.
    return 0;
}

// A single UPDATE in autocommit needs no finish(). Renaming a scene that does not exist changes
// nothing and still gives 0; 3 means the statement failed.
int renameScene(const std::string &sceneTable, int wallId, int sceneId, const char *name)
{
    DbOperation op(DbOperation::Autocommit);
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(sceneTable) + " SET name = ? WHERE wall_id = ? AND id = ?");
    return update.bindText(name).bindInt(wallId).bindInt(sceneId).run() == SQLITE_OK ? 0 : 3;
}

// Appends the saved windows that `tail` selects. The result is false only when the database could
// not be opened; a query that cannot be prepared is reported and gives true with no rows added.
bool readSceneWindows(const char *function, const std::string &table, bool withIp, const std::string &tail,
                      const std::function<void(Statement &)> &bind, std::vector<SceneWindowInfo> &out)
{
    // The reading function returns nothing, so a failed open is passed out through this flag.
    bool opened = true;
    std::vector<SceneWindowInfo> windows;
    readListedRows("a saved scene", "windows", windows, [&](int limit, std::vector<SceneWindowInfo> &rows) {
        DbOperation op;
        if (!op.isOpen()) {
            opened = false;
            return;
        }
        Statement query(op.db(), "SELECT scene_id, " + windowColumns(withIp) + " FROM " + quoted(table) + tail +
                                     " LIMIT ?");
        if (!query.isPrepared()) {
            report(function, __LINE__, "SQL:%s\n", query.sql());
            return;
        }
        // The caller's values must fill exactly the placeholders in `tail`, since the limit binds
        // to the one that follows them.
        bind(query);
        query.bindInt(limit);
        while (query.step() == SQLITE_ROW) {
            SceneWindowInfo window;
            std::memset(&window, 0, sizeof window);
            window.scene_id = query.intValue("scene_id");
            readWindowInfo(query, window);
            if (withIp)
                query.textValue("ip", window.ip, sizeof window.ip);
            rows.push_back(window);
        }
    });
    out.insert(out.end(), windows.begin(), windows.end());
    return opened;
}

int insertSceneWindowRow(const char *function, const std::string &table, bool withIp, const SceneWindowInfo *window)
{
    if (!window) {
        report(function, __LINE__, "param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The placeholders must match scene_id plus the list from windowColumns. A column added to
    // that list needs one more here and one more value in bindWindowInfo.
    Statement insert(op.db(), "INSERT INTO " + quoted(table) + " (scene_id, " + windowColumns(withIp) +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?" +
                                  (withIp ? ", ?)" : ")"));
    insert.bindInt(window->scene_id);
    bindWindowInfo(insert, *window);
    // The ip binds last, which relies on windowColumns(true) naming it last.
    if (withIp)
        insert.bindText(window->ip, sizeof window->ip);
    if (insert.run() != SQLITE_OK) {
        report(function, __LINE__, "%s \n", insert.sql());
        report(function, __LINE__, "insert window table error: %s !\n", insert.errorMessage());
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

// Appends the audio rows that `condition` selects, in stored order; `bind` fills its placeholders.
// Finding no row gives 8, the same as a query that cannot be prepared.
int readSavedAudio(const char *function, const std::string &table, bool withWallId, const std::string &condition,
                   const std::function<void(Statement &)> &bind, int wallType, std::vector<AudioStateInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), std::string("SELECT ") + (withWallId ? "wall_id, " : "") + "scene_id, " + kAudioStateColumns +
                                 " FROM " + quoted(table) + " WHERE " + condition + " ORDER BY rowid");
    if (!query.isPrepared()) {
        reportPrepareError(function, __LINE__, query);
        return 8;
    }
    bind(query);
    const std::size_t before = out.size();
    while (query.step() == SQLITE_ROW) {
        AudioStateInfo audio;
        std::memset(&audio, 0, sizeof audio);
        // Without the column, wall_id keeps the 0 set by memset.
        if (withWallId)
            audio.wall_id = query.intValue("wall_id");
        audio.scene_id = query.intValue("scene_id");
        readAudioStateInfo(query, audio);
        // Not read from the row: the caller says which type its table belongs to.
        audio.wall_type = wallType;
        out.push_back(audio);
    }
    // Compares with the size at the start, because the list may already hold rows: 3 before and 3
    // after gives 8, 3 before and 4 after gives 0.
    return out.size() > before ? 0 : 8;
}

int insertSavedAudio(const char *function, const std::string &table, const AudioStateInfo *audio, bool logStatement)
{
    if (!audio) {
        report(function, __LINE__, "param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement insert(op.db(), "INSERT INTO " + quoted(table) + " (wall_id, scene_id, " + kAudioStateColumns +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // As prepared: the bound stream URL may carry a password.
    if (logStatement)
        qDebug("%s", insert.sql());
    // bindAudioStateValues leaves out the ip, which restoreSavedCopy needs in its WHERE, so it is
    // bound here first. This relies on kAudioStateColumns starting with ip.
    insert.bindInt(audio->wall_id).bindInt(audio->scene_id).bindText(audio->ip, sizeof audio->ip);
    const int rc = bindAudioStateValues(insert, *audio).run();
    if (rc != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

} // namespace SQLiteDB
