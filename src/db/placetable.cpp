/*
 * Stores places together with the grants that decide which user sees them, and empties the
 * operation log. getList shows a user only places with a grant row, so insertOne also writes one
 * for the administrator; otherwise a new place would be missing from that user's list. The log
 * lives in another database and is reached through LogDbOperation.
 */
#include "db/placetable.h"

#include "base/helpers.h"
#include "db/dboperation.h"
#include "db/usertable.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

PlaceTable::PlaceTable() : m_table("dp_place"), m_userPlaceTable("dp_user_place"), m_key("id"), m_adminName("admin")
{
}

int PlaceTable::getList(std::vector<PlaceInfo> &out, int userId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // IN rather than a join: a place that has two grant rows for the user is still listed once.
    Statement query(op.db(), "SELECT id, name, sort FROM " + quoted(m_table) + " WHERE " + m_key +
                                 " IN (SELECT place_id FROM " + quoted(m_userPlaceTable) +
                                 " WHERE user_id = ?) ORDER BY rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(userId);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        PlaceInfo place;
        std::memset(&place, 0, sizeof place);
        place.id = query.intValue("id");
        query.textValue("name", place.name, sizeof place.name);
        place.sort = query.intValue("sort");
        out.push_back(place);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int PlaceTable::insertOne(const PlaceInfo &place)
{
    // Opened without a transaction, so that the administrator is looked up first and begin() then
    // covers all the writes.
    DbOperation op(DbOperation::OpenOnly);
    if (!op.isOpen())
        return 1;
    // Stays -1 when the lookup sets no id, and the grant is then skipped while the place is still
    // stored.
    int adminId = -1;
    UserTable().getUserID(op.db(), m_adminName, &adminId);
    op.begin();

    if (adminId >= 0) {
        // Removing the grant first keeps it from piling up when the same place is stored again.
        Statement(op.db(), "DELETE FROM " + quoted(m_userPlaceTable) + " WHERE user_id = ? AND place_id = ?")
            .bindInt(adminId)
            .bindInt(place.id)
            .run();
        Statement(op.db(), "INSERT INTO " + quoted(m_userPlaceTable) + " (user_id, place_id) VALUES (?, ?)")
            .bindInt(adminId)
            .bindInt(place.id)
            .run();
    }
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE " + m_key + " = ?").bindInt(place.id).run();

    // One reading for both columns, so gen_time and update_time are equal after each insert,
    // including one that replaces a place.
    const std::int64_t now = currentUnixTime();
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) + " (id, name, sort, gen_time, update_time) VALUES (?, ?, ?, ?, ?)");
    insert.bindInt(place.id).bindText(place.name, sizeof place.name).bindInt(place.sort).bindInt64(now).bindInt64(now);
    const int rc = insert.run();
    if (rc != SQLITE_OK) {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
        // Without the rollback the delete above would lose the place.
        op.rollback();
        return 4;
    }
    return DB_FINISH(op, 4);
}

OpLogTable::OpLogTable() : m_table("dp_op_log"), m_key("id")
{
}

int OpLogTable::clear()
{
    LogDbOperation op;
    if (!op.isOpen())
        return 1;
    const int rc = Statement(op.db(), "DELETE FROM " + quoted(m_table)).run();
    const int committed = DB_FINISH_SQLITE(op);
    // The operation is finished in either case; the delete's error comes first, and the commit's
    // code counts only when the delete succeeded.
    return rc != SQLITE_OK ? rc : committed;
}

} // namespace SQLiteDB
