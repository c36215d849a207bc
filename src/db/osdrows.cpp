/*
 * Holds the SQL for on-screen text rows, with the table name passed in and the byIp flag choosing
 * between two key shapes. With the flag set, the address joins the WHERE clause, the column list
 * and the bound values; all three must follow the same flag or placeholders and values no longer
 * match. The list, replace and delete functions work on an operation the caller has already
 * opened, while readOsdSlice takes none and goes through readSlice.
 */
#include "db/osdrows.h"

#include "db/dboperation.h"
#include "db/tableslice.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// Sixteen columns, used for both reading and inserting. Their order fixes the order of the binds
// in replaceOsd, so a new column needs a placeholder and a bind at the same position there, and a
// line in readOsdRow.
const char kColumns[] = "id, wall_id, content, x, y, font_size, font_id, color, bg_color, action, direction, status,"
                        " speed, width, height, opacity";

std::string keyClause(bool byIp)
{
    return byIp ? " WHERE id = ? AND wall_id = ? AND ip = ?" : " WHERE id = ? AND wall_id = ?";
}

// Binds in the order of keyClause's placeholders: id, wall_id, then ip. Pass the same byIp to
// both.
void bindKey(Statement &st, int id, int wallId, const char *ip, std::size_t ipCapacity, bool byIp)
{
    st.bindInt(id).bindInt(wallId);
    if (byIp)
        st.bindText(ip, ipCapacity);
}

// Reads columns by name, so byIp may be true only if the query selected ip. Otherwise the address
// stays empty from the memset.
void readOsdRow(const Statement &query, bool byIp, OSDInfo &row)
{
    std::memset(&row, 0, sizeof row);
    row.id = query.intValue("id");
    row.wall_id = query.intValue("wall_id");
    query.textValue("content", row.content, sizeof row.content);
    row.x = query.intValue("x");
    row.y = query.intValue("y");
    row.font_size = query.intValue("font_size");
    row.font_id = query.intValue("font_id");
    query.textValue("color", row.color, sizeof row.color);
    query.textValue("bg_color", row.bg_color, sizeof row.bg_color);
    row.action = query.intValue("action");
    row.direction = query.intValue("direction");
    row.status = query.intValue("status");
    row.speed = query.intValue("speed");
    row.width = query.intValue("width");
    row.height = query.intValue("height");
    row.opacity = query.intValue("opacity");
    if (byIp)
        query.textValue("ip", row.ip, sizeof row.ip);
}

} // namespace

int readOsdList(DbOperation &op, const std::string &table, int wallId, const char *ip, bool byIp,
                std::vector<OSDInfo> *list, const char *function, int line)
{
    std::string sql = std::string("SELECT ") + kColumns + (byIp ? ", ip" : "") + " FROM " + quoted(table) +
                      " WHERE wall_id = ?" + (byIp ? " AND ip = ?" : "") + " ORDER BY rowid";
    Statement query(op.db(), sql);
    if (!query.isPrepared()) {
        reportPrepareError(function, line, query);
        return 8;
    }
    query.bindInt(wallId);
    if (byIp)
        query.bindText(ip);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        OSDInfo row;
        readOsdRow(query, byIp, row);
        list->push_back(row);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int replaceOsd(DbOperation &op, const std::string &table, const OSDInfo &osd, bool byIp, const char *function,
               int line)
{
    // Delete and insert share the caller's operation, which is why the rollback after a failed
    // insert also brings back the deleted row.
    Statement remove(op.db(), "DELETE FROM " + quoted(table) + keyClause(byIp));
    bindKey(remove, osd.id, osd.wall_id, osd.ip, sizeof osd.ip, byIp);
    remove.run();

    Statement insert(op.db(), "INSERT INTO " + quoted(table) + " (" + kColumns + (byIp ? ", ip" : "") +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?" + (byIp ? ", ?)" : ")"));
    insert.bindInt(osd.id)
        .bindInt(osd.wall_id)
        .bindText(osd.content, sizeof osd.content)
        .bindInt(osd.x)
        .bindInt(osd.y)
        .bindInt(osd.font_size)
        .bindInt(osd.font_id)
        .bindText(osd.color, sizeof osd.color)
        .bindText(osd.bg_color, sizeof osd.bg_color)
        .bindInt(osd.action)
        .bindInt(osd.direction)
        .bindInt(osd.status)
        .bindInt(osd.speed)
        .bindInt(osd.width)
        .bindInt(osd.height)
        .bindInt(osd.opacity);
    if (byIp)
        insert.bindText(osd.ip, sizeof osd.ip);
    const int rc = insert.run();
    if (rc != SQLITE_OK) {
        // Keep the caption that was there rather than lose it to a failed replacement.
        op.rollback();
        return rc;
    }
    return op.finishWithSqliteCode(function, line);
}

int deleteOsd(DbOperation &op, const std::string &table, int id, int wallId, const char *ip, bool byIp,
              const char *function, int line)
{
    Statement remove(op.db(), "DELETE FROM " + quoted(table) + keyClause(byIp));
    bindKey(remove, id, wallId, ip, ip ? std::strlen(ip) + 1 : 0, byIp);
    if (remove.run() != SQLITE_OK) {
        op.rollback();
        return 5;
    }
    return op.finish(5, function, line);
}

int readOsdSlice(const std::string &table, int wallId, int limit, std::vector<OSDInfo> *list, const char *function)
{
    // The empty braces name no sort column, unlike the node and plan slices, and the empty
    // SliceKey below starts at the first row.
    const SliceQuery query{table, kColumns, "wall_id = ?", [wallId](Statement &statement) { statement.bindInt(wallId); },
                           {},
                           [](const char *operation, const Statement &statement) {
                               reportPrepareError(operation, __LINE__, statement);
                               return 8;
                           }};
    return readSlice(function, query, SliceKey(), limit, [list](const Statement &row) {
        OSDInfo info;
        // False because kColumns alone was selected, without ip.
        readOsdRow(row, false, info);
        list->push_back(info);
    });
}

} // namespace SQLiteDB
