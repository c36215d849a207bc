/*
 * Reads and writes settings rows addressed by a group (column name) and a key. The member
 * functions work through a DbOperation, their own or, for deleteOne, the caller's, while
 * getOneFromFile opens and closes a separate connection to a given file. Both single-value readers
 * share one query and one row reader, so they pick the same row and fill the record alike.
 */
#include "db/sysconfigtable.h"

#include "db/dbfilecheck.h"
#include "db/dboperation.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

constexpr int kReadOnlyBusyWaitMs = 300;

// Should a pair be stored twice, the lowest rowid wins: of rows 3 and 9, row 3 is read.
std::string oneValueQuery(const std::string &table)
{
    return "SELECT value FROM " + quoted(table) + " WHERE name = ? AND \"key\" = ? ORDER BY rowid LIMIT 1";
}

// Runs oneValueQuery for (group, key): 0 with the value in out.value, or 8.
int readOneValue(Statement &query, const char *group, const char *key, SysConfigInfo &out)
{
    query.bindText(group).bindText(key);
    if (query.step() != SQLITE_ROW)
        return 8;
    // Cleared only once a row is found, so on 8 the caller's value, perhaps a default, is still
    // there.
    std::memset(out.value, 0, sizeof out.value);
    query.textValue("value", out.value, sizeof out.value);
    return 0;
}

} // namespace

SysConfigTable::SysConfigTable() : m_table("dp_sys_config"), m_key("")
{
}

// "key" is an SQL keyword: every statement quotes it.

int SysConfigTable::getList(const char *group, std::vector<SysConfigInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT name, \"key\", value FROM " + quoted(m_table) + " WHERE name = ? ORDER BY rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindText(group);
    // Counts this call's rows, since out may already hold others: with 5 entries before and no
    // match, the result is 8 and the 5 remain.
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        SysConfigInfo row;
        std::memset(&row, 0, sizeof row);
        query.textValue("name", row.name, sizeof row.name);
        query.textValue("key", row.key, sizeof row.key);
        query.textValue("value", row.value, sizeof row.value);
        out.push_back(row);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int SysConfigTable::getOne(const char *group, const char *key, SysConfigInfo &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), oneValueQuery(m_table));
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    return readOneValue(query, group, key, out);
}

int SysConfigTable::getOneFromFile(const QString &path, const char *group, const char *key, SysConfigInfo &out)
{
    sqlite3 *db = openPeerDatabase(path);
    if (!db)
        return 1;
    // The instance that runs may be committing: a short wait, as a table operation's.
    sqlite3_busy_timeout(db, kReadOnlyBusyWaitMs);
    // The block ends the Statement before sqlite3_close, which refuses with SQLITE_BUSY while a
    // prepared statement is still open on the connection.
    int rc = 8;
    {
        Statement query(db, oneValueQuery(SysConfigTable().m_table));
        if (query.isPrepared())
            rc = readOneValue(query, group, key, out);
    }
    sqlite3_close(db);
    return rc;
}

int SysConfigTable::insertOne(const SysConfigInfo &row)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement check(op.db(), "SELECT name FROM " + quoted(m_table) + " WHERE name = ? AND \"key\" = ? LIMIT 1");
    check.bindText(row.name, sizeof row.name).bindText(row.key, sizeof row.key);
    // This lookup decides between UPDATE and INSERT, as the table itself does not reject a second
    // row for the pair.
    const bool exists = rowExists(check, __PRETTY_FUNCTION__, __LINE__);

    Statement write(op.db(), exists ? "UPDATE " + quoted(m_table) + " SET value = ? WHERE name = ? AND \"key\" = ?"
                                    : "INSERT INTO " + quoted(m_table) + " (name, \"key\", value) VALUES (?, ?, ?)");
    // The value is bound first for UPDATE but last for INSERT, following the placeholders of each
    // text.
    if (exists)
        write.bindText(row.value, sizeof row.value).bindText(row.name, sizeof row.name).bindText(row.key, sizeof row.key);
    else
        write.bindText(row.name, sizeof row.name).bindText(row.key, sizeof row.key).bindText(row.value, sizeof row.value);
    const int rc = write.run();
    if (rc != SQLITE_OK) {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", write.sql(), write.errorMessage(), rc);
        return 4;
    }
    return DB_FINISH(op, 4);
}

// Runs on the caller's op and does not finish it, so the outcome rests with the caller. Removes
// duplicates of the pair too.
int SysConfigTable::deleteOne(DbOperation &op, const char *group, const char *key)
{
    return Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE name = ? AND \"key\" = ?")
        .bindText(group)
        .bindText(key)
        .run();
}

} // namespace SQLiteDB
