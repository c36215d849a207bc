/*
 * Stores walls together with the rows every wall needs, and reads them back with their sizes cut
 * to fixed limits. The reading methods for whole walls end in readList, which copies each row with
 * readWall and cuts it with boundWallSizes; getAll and getList reach it through readFirst, which
 * caps the number of rows. insertOne and deleteOne each change several tables within one
 * DbOperation, so a failure on the wall's own row can be rolled back as a whole. The small setters
 * share updateWall. The size checks at the top also stand alone for callers that hold a wall or an
 * output size of their own.
 */
#include "db/walltable.h"

#include "db/tableslice.h"

#include "base/helpers.h"
#include "db/dboperation.h"
#include "db/hiddenstate.h"
#include "db/usertable.h"
#include "db/windowrows.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// readWall fetches by column name, so the order here is free, but a column it reads has to be
// listed. place_id is left out because readList adds it on request.
const char *const kWallColumns = "id, name, sort, screen_type, layout_split_mode, rows, cols, unitw, unith, hz, timing, "
                                 "ledw, ledh, grid_standard, grid_row, grid_col, grid_mode, grid_tw, grid_th, audio_mode, "
                                 "node_type, protocol, node_r_level, open_protocol, rotation, pic_mode, pic_path, "
                                 "client_pic_path";

// withPlace has to match the query that produced the row, as place_id can be read only when it was
// selected. Without it out.place_id is not touched.
void readWall(const Statement &row, bool withPlace, WallData &out)
{
    out.id = row.intValue("id");
    row.textValue("name", out.name, sizeof out.name);
    out.sort = row.intValue("sort");
    out.screen_type = row.intValue("screen_type");
    out.layout_split_mode = row.intValue("layout_split_mode");
    out.rows = row.intValue("rows");
    out.cols = row.intValue("cols");
    out.unitw = row.intValue("unitw");
    out.unith = row.intValue("unith");
    out.hz = row.intValue("hz");
    out.timing = row.intValue("timing");
    out.ledw = row.intValue("ledw");
    out.ledh = row.intValue("ledh");
    if (withPlace)
        out.place_id = row.intValue("place_id");
    out.grid_standard = row.intValue("grid_standard");
    out.grid_row = row.intValue("grid_row");
    out.grid_col = row.intValue("grid_col");
    out.grid_mode = row.intValue("grid_mode");
    out.grid_tw = row.intValue("grid_tw");
    out.grid_th = row.intValue("grid_th");
    out.audio_mode = row.intValue("audio_mode");
    out.node_type = row.intValue("node_type");
    out.protocol = row.intValue("protocol");
    out.node_r_level = row.intValue("node_r_level");
    out.open_protocol = row.intValue("open_protocol");
    out.rotation = row.intValue("rotation");
    out.pic_mode = row.intValue("pic_mode");
    row.textValue("pic_path", out.pic_path, sizeof out.pic_path);
    row.textValue("client_pic_path", out.client_pic_path, sizeof out.client_pic_path);
}

// Below 1 the smallest, above the top the top.
std::int32_t boundSize(std::int32_t value, std::int32_t smallest, std::int32_t top)
{
    // A value from 1 up to the smallest is kept, since only those below 1 are replaced. With
    // smallest 100 and top 4000, 0 becomes 100, 10 stays 10 and 5000 becomes 4000.
    return value < 1 ? smallest : std::min(value, top);
}

// One cell's extent: the unit size, or what remains of the shared size for the last one.
std::int64_t cellExtent(int unit, int total, int index)
{
    // With unit 1920 and total 5000, cells 0 and 1 get 1920 and cell 2 gets 5000 - 3840 = 1160.
    // The product is taken in 64 bits so that a large index times a large unit can't overflow an
    // int.
    return std::min<std::int64_t>(unit, std::int64_t(total) - std::int64_t(index) * unit);
}

} // namespace

// Cuts the sizes in place and returns true when nothing had to change; otherwise it logs both sets
// and returns false. Only the record in memory changes, not the stored row.
bool boundWallSizes(WallData &wall)
{
    // Taken before the cuts. Both arrays must list the fields in the same order, because they are
    // compared pairwise and printed by index.
    const std::int32_t stored[] = {wall.rows, wall.cols, wall.unitw, wall.unith, wall.ledw, wall.ledh};
    wall.rows = boundSize(wall.rows, 1, kMaxWallScreens);
    wall.cols = boundSize(wall.cols, 1, kMaxWallScreens);
    wall.unitw = boundSize(wall.unitw, kMinWallUnitWidth, kMaxWallUnitWidth);
    wall.unith = boundSize(wall.unith, kMinWallUnitHeight, kMaxWallUnitHeight);
    // The shared size may reach as far as the greatest number of screens, each of the greatest
    // unit size.
    wall.ledw = boundSize(wall.ledw, kMinWallUnitWidth, kMaxWallScreens * kMaxWallUnitWidth);
    wall.ledh = boundSize(wall.ledh, kMinWallUnitHeight, kMaxWallScreens * kMaxWallUnitHeight);
    const std::int32_t read[] = {wall.rows, wall.cols, wall.unitw, wall.unith, wall.ledw, wall.ledh};
    if (std::equal(std::begin(stored), std::end(stored), std::begin(read)))
        return true;
    qWarning("wall %d: stored sizes %d x %d screens of %d x %d, %d x %d pixels, read as %d x %d screens of %d x %d, "
             "%d x %d pixels",
             wall.id, stored[0], stored[1], stored[2], stored[3], stored[4], stored[5], read[0], read[1], read[2],
             read[3], read[4], read[5]);
    return false;
}

// Cuts only at the top: a zero or negative size passes unchanged and counts as fitting. Returns
// false, after a warning, when either value was reduced.
bool boundOutputSize(const char *ip, std::int32_t &width, std::int32_t &height)
{
    const std::int32_t stored[] = {width, height};
    width = std::min(width, std::int32_t(kMaxWallUnitWidth));
    height = std::min(height, std::int32_t(kMaxWallUnitHeight));
    if (width == stored[0] && height == stored[1])
        return true;
    // The precision stops the output after 20 characters, so an address that fills a 20-byte field
    // without a terminator is not read past its end.
    qWarning("output %.20s: size %d x %d read as %d x %d", ip, stored[0], stored[1], width, height);
    return false;
}

// Each table named here except dp_wall itself holds rows keyed by wall_id and is emptied by
// deleteOne. The last value is the user name to which insertOne grants access to a new wall.
WallTable::WallTable()
    : m_table("dp_wall"), m_sceneTable("dp_wall_scene"), m_sceneWindowTable("dp_wall_scene_window"),
      m_sceneAudioStateTable("dp_wall_scene_audiostate"), m_hideWindowTable("dp_wall_hide_window"),
      m_hideAudioStateTable("dp_wall_hide_audiostate"), m_windowTable("dp_wall_window"), m_nodeTable("dp_wall_node"),
      m_audioNodeTable("dp_wall_audio_node"), m_userWallTable("dp_user_wall"), m_gridTable("dp_wall_grid"),
      m_picTable("dp_wallpic"), m_audioStateTable("dp_wall_audiostate"), m_planTable("dp_wall_plan"),
      m_planSceneTable("dp_wall_plan_scene"), m_osdTable("dp_wall_osd"), m_layoutWindowTable("dp_wall_layout_window"),
      m_layoutAudioStateTable("dp_wall_layout_audiostate"), m_adminName("admin")
{
}

// Appends the walls selected by tail, which carries the WHERE, ORDER BY and LIMIT parts. bind
// fills the placeholders of tail in order and may be empty when there are none.
int WallTable::readList(const char *function, std::vector<WallData> &out, bool withPlace, const std::string &tail,
                        const Binder &bind)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), std::string("SELECT ") + kWallColumns + (withPlace ? ", place_id" : "") + " FROM " +
                                 quoted(m_table) + tail);
    if (!query.isPrepared()) {
        reportPrepareError(function, __LINE__, query);
        return 8;
    }
    if (bind)
        bind(query);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        WallData wall;
        // Leaves place_id at 0 when it was not selected. WallData has to stay a plain struct for
        // this to be valid.
        std::memset(&wall, 0, sizeof wall);
        readWall(query, withPlace, wall);
        // Another PC's or a fetched file's row may hold any size; cut for this load only.
        boundWallSizes(wall);
        out.push_back(wall);
        ++found;
    }
    // Any step result other than a row ends the loop, so 8 covers an empty result as well as a
    // first step that fails.
    return found > 0 ? 0 : 8;
}

// readListedRows chooses the limit and calls back for the rows. They are gathered in a separate
// list so that walls already in out don't mix with the counted ones, and the code of the query is
// carried out through result, which stays 8 if no query runs.
int WallTable::readFirst(const char *function, std::vector<WallData> &out, bool withPlace, const std::string &order)
{
    int result = 8;
    std::vector<WallData> walls;
    readListedRows(
        "walls", "walls", walls,
        [&](int limit, std::vector<WallData> &rows) {
            // The limit is the only value bound, so order must not contain a placeholder of its
            // own.
            result = readList(function, rows, withPlace, order + " LIMIT ?",
                              [limit](Statement &query) { query.bindInt(limit); });
        },
        kMaxCanvasRows);
    out.insert(out.end(), walls.begin(), walls.end());
    return result;
}

int WallTable::getAll(std::vector<WallData> &out)
{
    // Stored order, with place_id, whereas getList gives the display order without it.
    return readFirst(__PRETTY_FUNCTION__, out, true, " ORDER BY rowid");
}

int WallTable::getList(std::vector<WallData> &out)
{
    // The id settles equal sort values: walls 7 and 3 with sort 1 and wall 9 with sort 0 come out
    // as 9, 3, 7.
    return readFirst(__PRETTY_FUNCTION__, out, false, " ORDER BY sort ASC, id ASC");
}

int WallTable::getOne(int id, WallData &out)
{
    std::vector<WallData> found;
    const int rc = readList(__PRETTY_FUNCTION__, found, false, " WHERE id = ? ORDER BY rowid LIMIT 1",
                            [id](Statement &query) { query.bindInt(id); });
    // 0 guarantees at least one element, so front() is valid; on any other code out keeps its old
    // content.
    if (rc == 0)
        out = found.front();
    return rc;
}

// Finds the highest id and fills in nothing else; the other fields become zero. With no walls the
// result is still 0 and out stays untouched, so a caller must set out.id beforehand to recognise
// that case.
int WallTable::getMaxWallWall(WallData &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT id FROM " + quoted(m_table) + " ORDER BY id DESC LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    if (query.step() == SQLITE_ROW) {
        std::memset(&out, 0, sizeof out);
        out.id = query.intValue("id");
    }
    return 0;
}

int WallTable::insertOne(const WallData *wall)
{
    if (!wall) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;

    // Makes room for the insert, so that a wall already stored under this id is replaced.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ?").bindInt(wall->id).run();
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                  " (id, name, screen_type, layout_split_mode, audio_mode, rows, cols, unitw, unith, hz,"
                                  " timing, ledw, ledh, place_id, sort, grid_standard, grid_mode, grid_row, grid_col,"
                                  " grid_tw, grid_th, node_type, protocol, node_r_level, open_protocol, rotation, pic_mode,"
                                  " pic_path, client_pic_path, gen_time)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                  " ?, ?, ?)");
    // The values must follow the column list above, which differs from the order in readWall:
    // audio_mode comes before rows, and grid_mode before grid_row. The last one, gen_time, is the
    // current time and not part of the record.
    insert.bindInt(wall->id)
        .bindText(wall->name, sizeof wall->name)
        .bindInt(wall->screen_type)
        .bindInt(wall->layout_split_mode)
        .bindInt(wall->audio_mode)
        .bindInt(wall->rows)
        .bindInt(wall->cols)
        .bindInt(wall->unitw)
        .bindInt(wall->unith)
        .bindInt(wall->hz)
        .bindInt(wall->timing)
        .bindInt(wall->ledw)
        .bindInt(wall->ledh)
        .bindInt(wall->place_id)
        .bindInt(wall->sort)
        .bindInt(wall->grid_standard)
        .bindInt(wall->grid_mode)
        .bindInt(wall->grid_row)
        .bindInt(wall->grid_col)
        .bindInt(wall->grid_tw)
        .bindInt(wall->grid_th)
        .bindInt(wall->node_type)
        .bindInt(wall->protocol)
        .bindInt(wall->node_r_level)
        .bindInt(wall->open_protocol)
        .bindInt(wall->rotation)
        .bindInt(wall->pic_mode)
        .bindText(wall->pic_path, sizeof wall->pic_path)
        .bindText(wall->client_pic_path, sizeof wall->client_pic_path)
        .bindInt64(currentUnixTime());
    const int stored = insert.run();
    if (stored != SQLITE_OK) {
        // The delete above would otherwise lose the wall that was there.
        op.rollback();
        return stored;
    }

    // Cells row by row; the last column and row take what remains of the shared size.
    const std::string cellSql = "INSERT INTO " + quoted(m_nodeTable) +
                                " (ip, wall_id, row, col, width, height) VALUES (?, ?, ?, ?, ?, ?)";
    // Rows and columns count from 0, so 2 rows of 3 columns give six cells from (0, 0) to (1, 2).
    // The empty address marks a cell without a node; binding later looks for these stored cells,
    // so a wall without them could take no node.
    for (int row = 0; row < wall->rows; ++row) {
        for (int col = 0; col < wall->cols; ++col) {
            Statement(op.db(), cellSql)
                .bindText("")
                .bindInt(wall->id)
                .bindInt(row)
                .bindInt(col)
                .bindInt64(cellExtent(wall->unitw, wall->ledw, col))
                .bindInt64(cellExtent(wall->unith, wall->ledh, row))
                .run();
        }
    }

    // A new wall hears nothing.
    const auto insertAudioRow = [&](const std::string &table) {
        // Shared by the live and the layout audio table, which each get one row for the wall.
        Statement insert(op.db(), newAudioRowInsert(table));
        return bindNewAudioRow(insert, wall->id, "", sizeof "").run(); // a wall row has no address
    };
    insertAudioRow(m_audioStateTable);
    // Access rows left under this id from before are dropped, so users of a replaced wall don't
    // carry over to the new one.
    Statement(op.db(), "DELETE FROM " + quoted(m_userWallTable) + " WHERE wall_id = ?").bindInt(wall->id).run();
    int result = insertAudioRow(m_layoutAudioStateTable);

    // Stays -1 when the lookup sets no id, and then no access row is written. The lookup uses the
    // connection of this operation.
    int adminId = -1;
    UserTable().getUserID(op.db(), m_adminName, &adminId);
    if (adminId >= 0)
        result = Statement(op.db(), "INSERT INTO " + quoted(m_userWallTable) + " (user_id, wall_id) VALUES (?, ?)")
                     .bindInt(adminId)
                     .bindInt(wall->id)
                     .run();

    // A failure to finish outranks the statement results. Otherwise the code of the last statement
    // is returned: the access row, or the layout audio row when no admin was found.
    const int committed = DB_FINISH(op, 4);
    return committed != 0 ? committed : result;
}

int WallTable::deleteOne(int id)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // A file from another operator PC may lack some of these tables: their results do not count.
    const std::string *const dependents[] = {
        &m_userWallTable,    &m_sceneTable,           &m_sceneWindowTable,  &m_sceneAudioStateTable, &m_hideWindowTable,
        &m_hideAudioStateTable, &m_windowTable,       &m_nodeTable,         &m_audioNodeTable,       &m_gridTable,
        &m_picTable,         &m_audioStateTable,      &m_planSceneTable,    &m_layoutWindowTable,    &m_layoutAudioStateTable,
        &m_planTable,        &m_osdTable,
    };
    // A new table with rows per wall needs an entry in this list, or its rows would outlive the
    // wall and show up again under a reused id.
    for (const std::string *table : dependents)
        Statement(op.db(), "DELETE FROM " + quoted(*table) + " WHERE wall_id = ?").bindInt(id).run();
    deleteHiddenState(op, 1, id);
    // Only this result decides between keeping and undoing the deletes above. An id that matches
    // no row is no error in SQL, so deleting an unknown wall succeeds.
    if (Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ?").bindInt(id).run() != SQLITE_OK) {
        // The wall stays: keep everything that belongs to it.
        op.rollback();
        return 5;
    }
    return DB_FINISH(op, 5);
}

// Common path of the setters: bind fills the placeholders of assignments, then the id goes into
// the last one. A failureCode of 0 passes SQLite's own code through and reports a failed finish as
// 4; any other value stands for both failures. An unknown id changes no row and is not reported as
// a failure.
int WallTable::updateWall(const char *function, int id, const std::string &assignments, const Binder &bind, int failureCode)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE id = ?");
    bind(update);
    const int rc = update.bindInt(id).run();
    if (rc != SQLITE_OK)
        return failureCode != 0 ? failureCode : rc;
    return op.finish(failureCode != 0 ? failureCode : 4, function, __LINE__);
}

int WallTable::updateName(std::pair<int, std::string> idAndName)
{
    return updateWall(__PRETTY_FUNCTION__, idAndName.first, "name = ?",
                      [&](Statement &update) { update.bindText(idAndName.second); }, 4);
}

int WallTable::updateAudioMode(int id, int audioMode)
{
    return updateWall(__PRETTY_FUNCTION__, id, "audio_mode = ?", [&](Statement &update) { update.bindInt(audioMode); }, 4);
}

int WallTable::updateGrid(int id, int gridStandard, int gridMode, int gridRow, int gridCol, int gridTw, int gridTh)
{
    return updateWall(__PRETTY_FUNCTION__, id,
                      "grid_standard = ?, grid_col = ?, grid_row = ?, grid_mode = ?, grid_tw = ?, grid_th = ?",
                      [&](Statement &update) {
                          // The SQL names grid_col before grid_row while the parameters come the
                          // other way round; the binds follow the SQL.
                          update.bindInt(gridStandard)
                              .bindInt(gridCol)
                              .bindInt(gridRow)
                              .bindInt(gridMode)
                              .bindInt(gridTw)
                              .bindInt(gridTh);
                      },
                      4);
}

int WallTable::updatePic(int id, const std::string &picPath, const std::string &clientPicPath)
{
    // The 0 hands SQLite's code to the caller: a busy database gives 5 here, where updateName
    // would give 4.
    return updateWall(__PRETTY_FUNCTION__, id, "pic_path = ?, client_pic_path = ?",
                      [&](Statement &update) { update.bindText(picPath).bindText(clientPicPath); }, 0);
}

int WallTable::deletePic(int id)
{
    // Clears the two paths to empty text, not NULL. pic_mode and the rows of dp_wallpic are left
    // alone.
    return updateWall(__PRETTY_FUNCTION__, id, "pic_path = ?, client_pic_path = ?",
                      [](Statement &update) { update.bindText("").bindText(""); }, 0);
}

// Works on the caller's connection, so it also sees a wall that the caller's own transaction has
// written but not yet committed. A null connection counts as no wall.
bool WallTable::checkWallExist(sqlite3 *db, int id)
{
    if (!db)
        return false;
    Statement query(db, "SELECT id FROM " + quoted(m_table) + " WHERE id = ? LIMIT 1");
    query.bindInt(id);
    return rowExists(query, __PRETTY_FUNCTION__, __LINE__);
}

} // namespace SQLiteDB
