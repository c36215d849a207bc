#include "db/inputtable.h"

#include "db/dboperation.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

InputTable::InputTable() : m_table("dp_input_id"), m_sourceTable("dp_source"), m_key("id")
{
}

int InputTable::getSourceTableList(std::vector<InputNodeInfo> &out, int limit)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // One row per channel: an encoder whose address several sources share is listed once
    // for each of them.
    Statement query(op.db(), "SELECT n.id AS id, n.ip AS ip, n.dev_type AS dev_type, n.dev_model AS dev_model,"
                             " n.mac AS mac, n.version AS version, s.name AS name FROM " +
                                 quoted(m_table) + " AS n LEFT JOIN " + quoted(m_sourceTable) +
                                 " AS s ON s.ip = n.ip ORDER BY s.sort ASC, n.rowid, s.rowid LIMIT ?");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(limit);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        InputNodeInfo node;
        std::memset(&node, 0, sizeof node);
        node.id = query.intValue("id");
        query.textValue("ip", node.ip, sizeof node.ip);
        node.dev_type = query.intValue("dev_type");
        node.dev_model = query.intValue("dev_model");
        query.textValue("mac", node.mac, sizeof node.mac);
        query.textValue("version", node.version, sizeof node.version);
        query.textValue("name", node.name, sizeof node.name);
        out.push_back(node);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int InputTable::inserNode(const InputNodeInfo &node)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE ip = ?").bindText(node.ip, sizeof node.ip).run();

    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                  " (id, ip, name, dev_type, dev_model, mac, version) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bindInt(node.id)
        .bindText(node.ip, sizeof node.ip)
        .bindText(node.name, sizeof node.name)
        .bindInt(node.dev_type)
        .bindInt(node.dev_model)
        .bindText(node.mac, sizeof node.mac)
        .bindText(node.version, sizeof node.version);
    return DB_REPLACING_INSERT(op, insert);
}

int InputTable::deleteNode(const char *ip)
{
    if (!ip) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return DB_SINGLE_WRITE("DELETE FROM " + quoted(m_table) + " WHERE ip = ?", [&](Statement &remove) { remove.bindText(ip); },
                           5);
}

} // namespace SQLiteDB
