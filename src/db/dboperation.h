#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The pieces every table class is built from: the report line, a prepared statement
// with bound values and columns read by name, the scoped operation frame and the
// existence check.

namespace SQLiteDB {

// Prints "[<qualified operation name>:<line> error:] " and one printf-style detail line
// to standard output. `function` is __PRETTY_FUNCTION__; the return type and the
// parameter list are cut off. Report lines show statements with their ? placeholders,
// never the bound values (passwords and addresses with credentials pass through).
void report(const char *function, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

#define DB_REPORT(...) ::SQLiteDB::report(__PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)

class Statement;

// How readers report a query that could not be prepared: "SQL:%s\n" with the statement,
// then "prepare error ret : %d, \n" with SQLite's code.
void reportPrepareError(const char *function, int line, const Statement &query);

#define DB_REPORT_PREPARE(query) ::SQLiteDB::reportPrepareError(__PRETTY_FUNCTION__, __LINE__, query)

// "SQLiteDB::SysConfigTable::insertOne" from "int SQLiteDB::SysConfigTable::insertOne(...)".
std::string qualifiedName(const char *prettyFunction);

// One prepared statement. Values are bound in placeholder order; columns are read by
// their name in the query, so a file whose tables declare columns in another order
// still reads right.
class Statement
{
public:
    Statement(sqlite3 *db, const std::string &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }
    int prepareResult() const { return m_prepareResult; }
    // The statement text with its placeholders (for reports).
    const char *sql() const { return m_sql.c_str(); }
    // SQLite's message for the connection's last failure.
    const char *errorMessage() const;
    sqlite3_stmt *handle() const { return m_stmt; }

    Statement &bindInt(int value);
    Statement &bindInt64(std::int64_t value);
    // A null pointer binds NULL.
    Statement &bindText(const char *text);
    // A record field: at most capacity - 1 bytes, so a field without terminator stays inside.
    Statement &bindText(const char *field, std::size_t capacity);
    Statement &bindText(const std::string &text);
    Statement &bindNull();
    // A value as SQLite holds it (storage class kept), e.g. one read back from a row.
    Statement &bindValue(const sqlite3_value *value);

    // One sqlite3_step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Rows every statement of the process has returned so far: what the readers took
    // from the tables, for checks that a view reads only what it shows.
    static std::uint64_t rowsStepped();
    // The work SQLite did for the statements this thread finished (virtual machine steps,
    // rows looked at but not returned included): what a thread's reads cost, whatever the
    // machine's load.
    static std::uint64_t workOnThisThread();
    // Runs a statement that returns no rows: 0 on success, otherwise SQLite's code
    // (the preparation's code when it could not be prepared).
    int run();

    // Columns of the current row, by name.
    bool isNull(const char *column) const;
    int intValue(const char *column) const;
    std::int64_t int64Value(const char *column) const;
    // Copies the text into a field of the given capacity (terminator included): at most
    // capacity - 1 bytes, then zeros to the end. A null column leaves the field as it was
    // (the readers clear their records first, so it reads as empty).
    void textValue(const char *column, char *field, std::size_t capacity) const;
    // The whole text, for records that hold a std::string; empty for a null column.
    std::string stringValue(const char *column) const;

private:
    int columnIndex(const char *column) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::string m_sql;
    int m_prepareResult = 0;
    int m_nextBind = 1;
};

// Runs an existence query (values already bound) through rowExistsCallback: true when it
// returned a row. A failing statement is reported under `function` with "%s \n" and
// the `failureLine` (e.g. "check window table error: %s !\n") and counts as missing.
bool rowExists(Statement &query, const char *function, int line,
               const char *failureLine = "error: %s !\n");

// The scoped frame of one main-database operation: locks and opens in the constructor
// (begins the transaction unless told to wait or to run without one), and on leaving
// scope commits whatever transaction is still open and closes, which releases
// g_dbMutex on every path.
class DbOperation
{
public:
    enum Start { Begin, OpenOnly, Autocommit };
    explicit DbOperation(Start start = Begin);
    ~DbOperation();
    DbOperation(const DbOperation &) = delete;
    DbOperation &operator=(const DbOperation &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *db() const { return m_db; }

    // For OpenOnly: begins once the work before the transaction is done.
    void begin();
    void commit();
    // Commits the open transaction and tells whether it was stored: 0 when it was (or no
    // transaction is open); when COMMIT fails (another process still reading the file
    // past the busy timeout) rolls back, reports "COMMIT" with SQLite's message under
    // the calling operation and returns failureCode. Every writing operation ends with
    // DB_FINISH(op, code), code being its write-failure code (4, or 5 for deletes whose
    // failure code is 5), so a write that was not stored never reads as success.
    int finish(int failureCode, const char *function, int line);
    // The same for operations that return SQLite's own code: COMMIT's code when it fails.
    int finishWithSqliteCode(const char *function, int line);
    // Undoes the operation's writes; the frame then only closes.
    void rollback();

private:
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;
};

// The scope of a batch (beginBatch/endBatch): the table operations the thread runs while
// it lives form one transaction, committed when it goes (or by commit()). Not open when
// the database could not be opened; the operations then run, and fail, one by one.
class DbBatch
{
public:
    DbBatch();
    ~DbBatch();
    DbBatch(const DbBatch &) = delete;
    DbBatch &operator=(const DbBatch &) = delete;

    bool isOpen() const { return m_open; }
    // Commits and ends the batch: 0, or SQLite's code of a COMMIT that failed (reported,
    // everything of the batch undone).
    int commit(const char *function, int line);

private:
    bool m_open = false;
};

#define DB_FINISH(op, failureCode) (op).finish((failureCode), __PRETTY_FUNCTION__, __LINE__)
#define DB_FINISH_SQLITE(op) (op).finishWithSqliteCode(__PRETTY_FUNCTION__, __LINE__)

// Runs the insert that replaces rows deleted earlier in the same operation. When it
// fails: reports "SQL:%s\n" (the statement) and "error: %s ,  error ret : %d, \n" under
// the operation, rolls back so the deleted rows survive, and returns 4; otherwise
// finishes the operation with 4 as its failure code.
int runReplacingInsert(DbOperation &op, Statement &insert, const char *function, int line);

#define DB_REPLACING_INSERT(op, insert) ::SQLiteDB::runReplacingInsert((op), (insert), __PRETTY_FUNCTION__, __LINE__)

// A whole operation made of one unreported write (a delete or an update whose failure
// only shows in the result): opens, runs sql with the values that bind binds, and
// finishes. 0; failureCode when the statement or its COMMIT failed; 1 no database.
int runSingleWrite(const char *function, int line, const std::string &sql,
                   const std::function<void(Statement &)> &bind, int failureCode);

#define DB_SINGLE_WRITE(sql, bind, failureCode) \
    ::SQLiteDB::runSingleWrite(__PRETTY_FUNCTION__, __LINE__, (sql), (bind), (failureCode))

// The same over the log file: no lock, no rollback helper (closing the connection
// undoes a transaction whose COMMIT failed).
class LogDbOperation
{
public:
    LogDbOperation();
    ~LogDbOperation();
    LogDbOperation(const LogDbOperation &) = delete;
    LogDbOperation &operator=(const LogDbOperation &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *db() const { return m_db; }

    // Commits and returns 0, or reports the failed COMMIT as DbOperation::finish does
    // and returns SQLite's code.
    int finishWithSqliteCode(const char *function, int line);

private:
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;
};

// `name` as a backquoted identifier, for the table names held as class members.
std::string quoted(const std::string &name);

} // namespace SQLiteDB
