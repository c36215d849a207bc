/*
 * Stores, lists and removes the pair of commands kept for a node address. The class holds no rows
 * in memory: getList and insertOne open a DbOperation of their own and return 1 when it is not
 * open. The address acts as the key, because insertOne clears it before inserting and deleteData
 * deletes by it.
 */
#include "db/nodecmdtable.h"

#include "db/dboperation.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

NodeCmdTable::NodeCmdTable() : m_table("dp_node_cmd"), m_key("")
{
}

int NodeCmdTable::getList(std::vector<NodeCmdInfo> *list)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT ip, on_cmd, off_cmd, type FROM " + quoted(m_table) + " ORDER BY rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        NodeCmdInfo row;
        // Zeroed as a whole so that no field or unused byte of the copied record is left
        // indeterminate.
        std::memset(&row, 0, sizeof row);
        query.textValue("ip", row.ip, sizeof row.ip);
        query.textValue("on_cmd", row.on_cmd, sizeof row.on_cmd);
        query.textValue("off_cmd", row.off_cmd, sizeof row.off_cmd);
        row.type = query.intValue("type");
        list->push_back(row);
        ++found;
    }
    // Counts only rows appended by this call, so a list that already had entries still gives 8 for
    // an empty table.
    return found > 0 ? 0 : 8;
}

int NodeCmdTable::insertOne(const NodeCmdInfo &row)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Runs in the same operation as the insert below, so storing a known address again replaces
    // its row instead of adding a second.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE ip = ?").bindText(row.ip, sizeof row.ip).run();

    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) + " (ip, on_cmd, off_cmd, type) VALUES (?, ?, ?, ?)");
    insert.bindText(row.ip, sizeof row.ip)
        .bindText(row.on_cmd, sizeof row.on_cmd)
        .bindText(row.off_cmd, sizeof row.off_cmd)
        .bindInt(row.type);
    const int rc = insert.run();
    if (rc != SQLITE_OK) {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
        // The delete above must not outlive commands that were not stored.
        op.rollback();
        return 4;
    }
    return DB_FINISH(op, 4);
}

int NodeCmdTable::deleteData(const char *ip)
{
    if (!ip || ip[0] == '\0') {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return DB_SINGLE_WRITE("DELETE FROM " + quoted(m_table) + " WHERE ip = ?", [&](Statement &remove) { remove.bindText(ip); },
                           5);
}

} // namespace SQLiteDB
