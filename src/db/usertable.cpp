/*
 * Looks up and adds accounts in dp_user. Values from callers are bound as parameters; only the
 * table name is put into the SQL text. Methods without a connection argument open their own
 * DbOperation and return 1 when it is not open, while those given a sqlite3 pointer run on the
 * caller's connection. The result codes differ by method, so each must be read against its own
 * list. The three grant classes at the end only hold a table name.
 */
#include "db/usertable.h"

#include "base/helpers.h"
#include "db/dboperation.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

UserTable::UserTable() : m_table("dp_user"), m_key("id")
{
}

int UserTable::checkAdminExist()
{
    DbOperation op(DbOperation::Autocommit);
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT id FROM " + quoted(m_table) + " WHERE name = 'admin' LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT("SQL: %s \n", sqlite3_errstr(query.prepareResult()));
        DB_REPORT("SQL: %s \n", query.sql());
        return 3;
    }
    return query.step() == SQLITE_ROW ? 0 : 3;
}

int UserTable::insertAdmin(const UserInfo *user)
{
    if (!user) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The name is looked up within the same operation as the insert, so a taken name is answered
    // with 2 before anything is written.
    Statement check(op.db(), "SELECT name FROM " + quoted(m_table) + " WHERE name = ? LIMIT 1");
    check.bindText(user->name, sizeof user->name);
    if (rowExists(check, __PRETTY_FUNCTION__, __LINE__)) {
        // The 16-byte field may be full with no terminator; strnlen stops at its end, where
        // printing the field directly could run on into pwd.
        const std::string name(user->name, strnlen(user->name, sizeof user->name));
        DB_REPORT("cannot insert , user (%s)\texit !\n", name.c_str());
        return 2;
    }
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                  " (id, name, pwd, gen_time, login_time, last_login_time, login_cnt)"
                                  " VALUES (?, ?, ?, ?, NULL, NULL, 0)");
    // The binds follow the question marks in the column list: id, name, pwd, gen_time. The login
    // columns are constants in the SQL.
    insert.bindInt(user->id)
        .bindText(user->name, sizeof user->name)
        .bindText(user->pwd, sizeof user->pwd)
        .bindText(currentTimeText());
    const int rc = insert.run();
    if (rc != SQLITE_OK) {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
        return 4;
    }
    return DB_FINISH(op, 4);
}

int UserTable::getOne(int id, UserInfo &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT id, name FROM " + quoted(m_table) + " WHERE id = ? ORDER BY rowid LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(id);
    if (query.step() != SQLITE_ROW)
        return 8;
    out.id = query.intValue("id");
    // Cleared only once a row is found, so a result of 8 leaves out as it was, and a shorter name
    // leaves no bytes of a longer one behind.
    std::memset(out.name, 0, sizeof out.name);
    query.textValue("name", out.name, sizeof out.name);
    return 0;
}

int UserTable::getUserID(const std::string &name, int *id)
{
    // A null id is allowed: the value then goes to a local, and the result code alone tells
    // whether the name exists. Setting -1 before opening covers the return of 1 too.
    int ignored = -1;
    int *out = id ? id : &ignored;
    *out = -1;
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return getUserID(op.db(), name, out);
}

int UserTable::getUserID(sqlite3 *db, const std::string &name, int *id)
{
    int ignored = -1;
    int *out = id ? id : &ignored;
    *out = -1;
    if (!db)
        return 8;
    Statement query(db, "SELECT id FROM " + quoted(m_table) + " WHERE name = ? ORDER BY rowid LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindText(name);
    if (query.step() != SQLITE_ROW)
        return 8;
    *out = query.intValue("id");
    return 0;
}

int UserTable::userIsExsit(sqlite3 *db, int id)
{
    if (!db)
        return 1;
    Statement query(db, "SELECT id FROM " + quoted(m_table) + " WHERE id = ? LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT("SQL: %s \n", sqlite3_errstr(query.prepareResult()));
        DB_REPORT("SQL: %s \n", query.sql());
        return 3;
    }
    query.bindInt(id);
    // Found is 2 here, not 0 as in getOne. A step that fails gives 3, just like a missing row.
    return query.step() == SQLITE_ROW ? 2 : 3;
}

UserWallTable::UserWallTable() : m_table("dp_user_wall")
{
}

UserMatrixTable::UserMatrixTable() : m_table("dp_user_matrix")
{
}

UserPlaceTable::UserPlaceTable() : m_table("dp_user_place")
{
}

} // namespace SQLiteDB
