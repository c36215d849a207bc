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
        std::memset(&row, 0, sizeof row);
        query.textValue("ip", row.ip, sizeof row.ip);
        query.textValue("on_cmd", row.on_cmd, sizeof row.on_cmd);
        query.textValue("off_cmd", row.off_cmd, sizeof row.off_cmd);
        row.type = query.intValue("type");
        list->push_back(row);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

} // namespace SQLiteDB
