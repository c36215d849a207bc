/*
 * Reads the source groups granted to a user, either all at once for building a tree or in slices
 * for a long list. The grants live in a second table, and a group is found by matching its id
 * against the group_id of the user's grants. The slice readers go through readGranted, which adds
 * the grant filter to whatever condition they bring, while getAll runs its own query. Rows become
 * SourceGroupData in groupRow on both paths, so its columns have to be in both SELECT lists.
 */
#include "db/sourcegrouptable.h"

#include "db/dboperation.h"
#include "db/tableslice.h"

#include <sqlite3.h>

namespace SQLiteDB {

namespace {

const char *const kUserGroupTable = "dp_user_sourcegroup";

SourceGroupData groupRow(const Statement &row)
{
    SourceGroupData group{};
    group.id = row.intValue("id");
    group.name = row.stringValue("name");
    group.parent_id = row.intValue("parent_id");
    group.sort = row.intValue("sort");
    return group;
}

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
    // The IN subquery gives a group once even when the user holds two grants of it, which a join
    // would list twice.
    Statement query(db, "SELECT id, name, parent_id, sort FROM " + quoted(m_table) + " WHERE " + m_key +
                            " IN (SELECT group_id FROM " + quoted(kUserGroupTable) +
                            " WHERE user_id = ?) ORDER BY parent_id ASC, rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(userId);
    // Counts the rows of this call, since out may already hold groups from the caller and its size
    // would not tell whether any were found.
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        out.push_back(groupRow(query));
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int SourceGroupTable::readGranted(const char *function, const std::string &condition,
                                  const std::function<void(Statement &)> &bind, int userId, const SliceKey &after,
                                  int limit, std::vector<SourceGroupData> &out, std::vector<SliceKey> *keys)
{
    // The empty braces are the list of order columns: with none named, slices follow table order.
    // The last member turns a failed prepare into a report and code 8.
    SliceQuery query{m_table, "id, name, parent_id, sort", condition, bind, {},
                     [](const char *operation, const Statement &statement) {
                         reportPrepareError(operation, __LINE__, statement);
                         return 8;
                     }};
    const GrantFilter grants{kUserGroupTable, "group_id", m_key, userId};
    return readGrantedSlice(function, query, grants, after, limit,
                            [&out](const Statement &row) { out.push_back(groupRow(row)); }, keys);
}

int SourceGroupTable::getGrantedSlice(int userId, const int *parentId, const std::string &text, const SliceKey &after,
                                      int limit, std::vector<SourceGroupData> &out, std::vector<SliceKey> &keys)
{
    if (parentId) {
        // A group with id 5 and parent_id 5 would otherwise come back as its own child when the
        // children of 5 are asked for.
        return readGranted(__PRETTY_FUNCTION__, "parent_id = ? AND id <> parent_id",
                           [parentId](Statement &statement) { statement.bindInt(*parentId); }, userId, after, limit,
                           out, &keys);
    }
    // The binder below refers to this string, so it has to live until readGranted returns. The
    // ESCAPE character in the condition belongs to the escaping done by likeContaining.
    const std::string pattern = likeContaining(text);
    return readGranted(__PRETTY_FUNCTION__, "name LIKE ? ESCAPE '\\'",
                       [&pattern](Statement &statement) { statement.bindText(pattern); }, userId, after, limit, out,
                       &keys);
}

int SourceGroupTable::getGranted(int userId, int id, SourceGroupData &out)
{
    std::vector<SourceGroupData> found;
    const int result = readGranted(__PRETTY_FUNCTION__, "id = ?", [id](Statement &statement) { statement.bindInt(id); },
                                   userId, SliceKey(), 1, found, nullptr);
    if (result != 0)
        return result;
    // A slice without rows is still a success, so an empty result has to be turned into 8 here.
    if (found.empty())
        return 8;
    out = found.front();
    return 0;
}

bool SourceGroupTable::grantedMoreThan(int userId, int limit)
{
    return moreRowsThan(__PRETTY_FUNCTION__,
                        "SELECT 1 FROM " + quoted(kUserGroupTable) + " WHERE user_id = ?",
                        [userId](Statement &statement) { statement.bindInt(userId); }, limit);
}

} // namespace SQLiteDB
