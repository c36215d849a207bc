/*
 * Keeps the decoder nodes in one table and gives them out singly by address or id, or as a list
 * ordered by sort. The single readers share readOne and the list readers share listedNode; both
 * end in readNode, so a column is converted in one place. Writers open their own operation and
 * report results as small codes. Nothing is cached between calls; writeSerial lets a caller notice
 * that the table was written in the meantime.
 */
#include "db/outputtable.h"

#include "db/dboperation.h"
#include "db/tableslice.h"
#include "db/tablewrites.h"
#include "db/walltable.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// Shared by the single and list queries; the list queries append sort and version. Each name here
// must have its line in readNode, which looks columns up by name.
const char *const kNodeColumns = "id, ip, name, dev_type, dev_model, width, height, state, hz";

// The nine fields that the single-node readers fill; the record's other fields stay.
void readNode(const Statement &row, OutputNode &out)
{
    // The caller's record may still hold an earlier node, so both texts are cleared before they
    // are filled. mac, sort and version are deliberately not touched.
    std::memset(out.ip, 0, sizeof out.ip);
    std::memset(out.name, 0, sizeof out.name);
    out.id = row.intValue("id");
    row.textValue("ip", out.ip, sizeof out.ip);
    row.textValue("name", out.name, sizeof out.name);
    out.dev_type = row.intValue("dev_type");
    out.dev_model = row.intValue("dev_model");
    out.width = row.intValue("width");
    out.height = row.intValue("height");
    // Has to follow the reads above, since it works with the address and both sizes just taken
    // from the row.
    boundOutputSize(out.ip, out.width, out.height);
    out.state = row.intValue("state");
    out.hz = row.intValue("hz");
}

// A node of the list readers: the single-node fields, its sort and version, the rest 0.
OutputNode listedNode(const Statement &row)
{
    OutputNode node;
    // Needed because readNode leaves fields alone: without it mac, which the list queries do not
    // select, would hold indeterminate bytes.
    std::memset(&node, 0, sizeof node);
    readNode(row, node);
    node.sort = row.intValue("sort");
    row.textValue("version", node.version, sizeof node.version);
    return node;
}

// Runs an update of the open operation: 6, reported with the statement, when it fails;
// otherwise the operation's finish with 6.
int runUpdate(DbOperation &op, Statement &update, const char *function)
{
    if (update.run() != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s\n", update.sql());
        return 6;
    }
    return op.finish(6, function, __LINE__);
}

} // namespace

OutputTable::OutputTable() : m_table("dp_output_id")
{
}

int OutputTable::getTableList(std::vector<OutputNode> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // rowid settles ties: two nodes that both have sort 3 come out in the same order on each call.
    Statement query(op.db(), std::string("SELECT ") + kNodeColumns + ", sort, version FROM " + quoted(m_table) +
                                 " ORDER BY sort ASC, rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        out.push_back(listedNode(query));
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int OutputTable::getFirstNodes(int limit, std::vector<OutputNode> &out)
{
    // No condition and no binder, as the slice covers the whole table; "sort" gives it the leading
    // order of getTableList.
    const SliceQuery query{m_table, std::string(kNodeColumns) + ", sort, version", "", {}, {"sort"},
                           [](const char *function, const Statement &statement) {
                               reportPrepareError(function, __LINE__, statement);
                               return 8;
                           }};
    return readSlice(__PRETTY_FUNCTION__, query, SliceKey(), limit,
                     [&out](const Statement &row) { out.push_back(listedNode(row)); });
}

std::uint64_t OutputTable::writeSerial() const
{
    return tableWriteSerial(m_table);
}

// keyColumn goes into the SQL text as it is, so it must be a fixed column name such as "ip" or
// "id". The searched value goes through bind, which must fill exactly one placeholder.
int OutputTable::readOne(const char *function, const std::string &keyColumn, const Binder &bind, OutputNode &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), std::string("SELECT ") + kNodeColumns + " FROM " + quoted(m_table) + " WHERE " + keyColumn +
                                 " = ? ORDER BY rowid LIMIT 1");
    if (!query.isPrepared()) {
        reportPrepareError(function, __LINE__, query);
        return 8;
    }
    bind(query);
    // Leaves before readNode, so the caller's record is unchanged when no node matches.
    if (query.step() != SQLITE_ROW)
        return 8;
    readNode(query, out);
    return 0;
}

int OutputTable::getOne(std::string ip, OutputNode &out)
{
    return readOne(__PRETTY_FUNCTION__, "ip", [&](Statement &query) { query.bindText(ip); }, out);
}

int OutputTable::getOneById(int id, OutputNode &out)
{
    return readOne(__PRETTY_FUNCTION__, "id", [&](Statement &query) { query.bindInt(id); }, out);
}

int OutputTable::getMaxSort()
{
    DbOperation op;
    if (!op.isOpen())
        return -1;
    // An aggregate without GROUP BY yields one row even for an empty table, with NULL as its
    // value. The 0 for an empty table therefore comes from reading that value, and the branch
    // below serves a query that gave no row. Sorts 1, 4 and 2 give 4.
    Statement query(op.db(), "SELECT MAX(sort) AS max_sort FROM " + quoted(m_table));
    if (query.step() != SQLITE_ROW)
        return 0;
    return query.intValue("max_sort");
}

int OutputTable::insertNode(const OutputNode &node)
{
    if (node.ip[0] == '\0') {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // By address and by id: a node that moved to another address, or an address that
    // another node took over, leaves exactly one row.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE ip = ?").bindText(node.ip, sizeof node.ip).run();
    // With id 5 at address A and id 7 at address B, storing id 5 at address B removes the second
    // row above and the first one here, then inserts one.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ?").bindInt(node.id).run();

    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                  " (id, ip, name, dev_type, dev_model, width, height, state, hz, mac, sort, version)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Follows the column list of the statement, not the member order of OutputNode, where the
    // address and name come before the id and mac comes after hz.
    insert.bindInt(node.id)
        .bindText(node.ip, sizeof node.ip)
        .bindText(node.name, sizeof node.name)
        .bindInt(node.dev_type)
        .bindInt(node.dev_model)
        .bindInt(node.width)
        .bindInt(node.height)
        .bindInt(node.state)
        .bindInt(node.hz)
        .bindText(node.mac, sizeof node.mac)
        .bindInt(node.sort)
        .bindText(node.version, sizeof node.version);
    return DB_REPLACING_INSERT(op, insert);
}

int OutputTable::deleteNode(const char *ip)
{
    if (!ip) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return DB_SINGLE_WRITE("DELETE FROM " + quoted(m_table) + " WHERE ip = ?", [&](Statement &remove) { remove.bindText(ip); },
                           5);
}

int OutputTable::updateNodeNameByIP(const char *ip, const char *name)
{
    if (!ip || !name) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // An unknown address ends here with 0 and no write is attempted. The lookup uses the same
    // operation as the update below.
    Statement known(op.db(), "SELECT ip FROM " + quoted(m_table) + " WHERE ip = ? LIMIT 1");
    known.bindText(ip);
    if (!rowExists(known, __PRETTY_FUNCTION__, __LINE__))
        return 0;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET name = ? WHERE ip = ?");
    update.bindText(name).bindText(ip);
    return runUpdate(op, update, __PRETTY_FUNCTION__);
}

// There is no lookup as in updateNodeNameByIP: an UPDATE that matches no row still succeeds in
// SQLite, so an unknown address is not reported as a failure.
int OutputTable::updateSort(const char *ip, int sort)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET sort = ? WHERE ip = ?");
    update.bindInt(sort).bindText(ip);
    return runUpdate(op, update, __PRETTY_FUNCTION__);
}

} // namespace SQLiteDB
