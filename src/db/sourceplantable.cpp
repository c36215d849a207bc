/*
 * Lists the member sources of a polling source by joining its plan rows with the source table.
 * getList bounds the number of steps through readListedRows and delegates the query to getFirst,
 * which can also be called directly with a limit. Each member is filled by the shared
 * readSourceInfo and then gets its dwell time from the plan row.
 */
#include "db/sourceplantable.h"

#include "db/dboperation.h"
#include "db/sourcetable.h"
#include "db/tableslice.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// "a, b" -> "s.a AS a, s.b AS b": the source reader's columns taken from the joined
// source row, under the names the reader looks for.
std::string columnsOf(const std::string &alias, const std::string &columns)
{
    // For alias "s" and "dev_id, ip" the first pass cuts at the comma and writes "s.dev_id AS
    // dev_id"; the second runs to the end, trims the blank and appends ", s.ip AS ip". The split
    // is at each comma, so the list may hold plain column names only.
    std::string out;
    std::size_t begin = 0;
    while (begin < columns.size()) {
        std::size_t end = columns.find(',', begin);
        if (end == std::string::npos)
            end = columns.size();
        std::string name = columns.substr(begin, end - begin);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!out.empty())
            out += ", ";
        out += alias + '.' + name + " AS " + name;
        begin = end + 1;
    }
    return out;
}

} // namespace

SourcePlanTable::SourcePlanTable() : m_table("dp_source_plan"), m_sourceTable("dp_source"), m_key("source_id")
{
}

int SourcePlanTable::getList(const char *sourceId, std::vector<SourceInfo> &out)
{
    int result = 0;
    // Collected apart from out, so that rows the caller already has do not count as steps.
    std::vector<SourceInfo> members;
    readListedRows("a polling source", "steps", members, [&](int limit, std::vector<SourceInfo> &rows) {
        result = getFirst(sourceId, limit, rows);
    });
    out.insert(out.end(), members.begin(), members.end());
    return result;
}

int SourcePlanTable::getFirst(const char *sourceId, int limit, std::vector<SourceInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT " + columnsOf("s", kSourceInfoColumns) + ", p.time AS time FROM " + quoted(m_table) +
                                 " AS p JOIN " + quoted(m_sourceTable) + " AS s ON s.id = p.sub_source_id WHERE p." +
                                 m_key + " = ? ORDER BY p.sort ASC, p.rowid LIMIT ?");
    if (!query.isPrepared())
        return 8;
    query.bindText(sourceId);
    query.bindInt(limit);
    while (query.step() == SQLITE_ROW) {
        SourceInfo member;
        // The shared reader does not set stream_type, sort or time, so they would hold garbage
        // without this.
        std::memset(&member, 0, sizeof member);
        readSourceInfo(query, member);
        member.time = query.intValue("time");
        out.push_back(member);
    }
    return 0;
}

} // namespace SQLiteDB
