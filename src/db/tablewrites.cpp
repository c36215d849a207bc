// Write serials of the main database's tables, taken from the statements the main
// connection prepares.
#include "db/tablewrites.h"

#include "db/dbconnection.h"
#include "db/sqlname.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

namespace SQLiteDB {

namespace {

struct WriteSerials
{
    std::mutex mutex;
    std::uint64_t last = 0;      // the latest number handed out
    std::uint64_t wholeFile = 0; // when the whole file last changed
    std::unordered_map<std::string, std::uint64_t> tables;
    std::string path; // the main path seen last
};

WriteSerials &serials()
{
    static WriteSerials s;
    return s;
}

// With the lock held: another main path is another file.
void notePath(WriteSerials &s)
{
    const std::string now(g_dbFilePath, strnlen(g_dbFilePath, sizeof g_dbFilePath));
    if (now != s.path) {
        s.path = now;
        s.wholeFile = ++s.last;
    }
}

// Never refuses anything: it only notes which tables a statement writes.
int noteWrites(void *, int action, const char *first, const char *second, const char *, const char *)
{
    const char *table = nullptr;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
        table = first;
        break;
    case SQLITE_ALTER_TABLE:
        table = second;
        break;
    default:
        break;
    }
    if (table) {
        WriteSerials &s = serials();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Filed under SQLite's spelling rule: the readers' names and the file's schema may differ in case.
        s.tables[sqlNameKey(std::string(table))] = ++s.last;
    }
    return SQLITE_OK;
}

} // namespace

std::uint64_t tableWriteSerial(const std::string &table)
{
    WriteSerials &s = serials();
    std::lock_guard<std::mutex> lock(s.mutex);
    notePath(s);
    const auto it = s.tables.find(sqlNameKey(table));
    return std::max(it == s.tables.end() ? 0 : it->second, s.wholeFile);
}

void watchTableWrites(sqlite3 *db)
{
    sqlite3_set_authorizer(db, noteWrites, nullptr);
}

void noteWholeFileWritten()
{
    WriteSerials &s = serials();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wholeFile = ++s.last;
}

} // namespace SQLiteDB
