#include "db/sourcegrouptable.h"

#include "db/dboperation.h"

#include <sqlite3.h>

namespace SQLiteDB {

namespace {

const char *const kUserGroupTable = "dp_user_sourcegroup";

} // namespace

SourceGroupTable::SourceGroupTable() : m_table("dp_sourcegroup"), m_key("id")
{
}

int SourceGroupTable::getAll(std::vector<SourceGroupData> &out, int userId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return getAll(op.db(), out, userId);
}

int SourceGroupTable::getAll(sqlite3 *db, std::vector<SourceGroupData> &out, int userId)
{
    if (!db)
        return 1;
    Statement query(db, "SELECT id, name, parent_id, sort FROM " + quoted(m_table) + " WHERE " + m_key +
                            " IN (SELECT group_id FROM " + quoted(kUserGroupTable) +
                            " WHERE user_id = ?) ORDER BY parent_id ASC, rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(userId);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        SourceGroupData group{};
        group.id = query.intValue("id");
        group.name = query.stringValue("name");
        group.parent_id = query.intValue("parent_id");
        group.sort = query.intValue("sort");
        out.push_back(group);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

} // namespace SQLiteDB
