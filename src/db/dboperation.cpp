/*
 * Wraps SQLite statements and the transactions they run in. An operation opens the database and
 * begins; Statements built on its connection are bound in placeholder order, then stepped or run,
 * and their columns read by name. A finish call commits and tells whether the data was stored,
 * while the destructor commits what is still open without telling. Statements must be destroyed
 * before their operation closes the connection, which declaring them after it ensures. DbBatch
 * instead holds one transaction open around several operations.
 */
#include "db/dboperation.h"

#include "base/helpers.h"
#include "db/dbconnection.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace SQLiteDB {

namespace {
// The virtual machine steps of the statements this thread finished.
thread_local std::uint64_t t_work = 0;
} // namespace

// Takes what lies between the last space before the first parenthesis and that parenthesis. In
// "int DbMaintenance::clearAllData()" the parenthesis is at 31 and the space at 3, so 27
// characters from position 4 remain: "DbMaintenance::clearAllData".
std::string qualifiedName(const char *prettyFunction)
{
    const std::string text(prettyFunction);
    const std::size_t paren = text.find('(');
    const std::size_t end = paren == std::string::npos ? text.size() : paren;
    const std::size_t space = text.rfind(' ', end);
    const std::size_t begin = space == std::string::npos ? 0 : space + 1;
    return text.substr(begin, end - begin);
}

void report(const char *function, int line, const char *format, ...)
{
    std::printf("[%s:%d error:] ", qualifiedName(function).c_str(), line);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Redirected output is usually held in a buffer; flushing makes the line visible at once.
    std::fflush(stdout);
}

void reportPrepareError(const char *function, int line, const Statement &query)
{
    report(function, line, "SQL:%s\n", query.sql());
    report(function, line, "prepare error ret : %d, \n", query.prepareResult());
}

// Never throws on bad SQL: a failure leaves m_stmt null and the code in m_prepareResult, and the
// other methods test for that.
Statement::Statement(sqlite3 *db, const std::string &sql) : m_db(db), m_sql(sql)
{
    if (!db) {
        m_prepareResult = SQLITE_MISUSE;
        return;
    }
    m_prepareResult = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // Reading the schema meets another connection's lock as a step would.
        noteStatementResult(m_prepareResult);
    }
}

// The step counter belongs to the statement, so it is read before finalizing frees it.
Statement::~Statement()
{
    // What SQLite did for this statement, whatever rows it gave.
    if (m_stmt)
        t_work += std::uint64_t(sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_VM_STEP, 0));
    // Finalizing null does nothing, so an unprepared statement needs no test.
    sqlite3_finalize(m_stmt);
}

const char *Statement::errorMessage() const
{
    return m_db ? sqlite3_errmsg(m_db) : "no connection";
}

// Placeholders count from 1, and the position advances on each bind. All binds belong before the
// first step, because SQLite rejects a bind on a statement that is under way.
Statement &Statement::bindInt(int value)
{
    if (m_stmt)
        sqlite3_bind_int(m_stmt, m_nextBind, value);
    ++m_nextBind;
    return *this;
}

Statement &Statement::bindInt64(std::int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, m_nextBind, value);
    ++m_nextBind;
    return *this;
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may change or vanish
// before the statement runs.
Statement &Statement::bindText(const char *text)
{
    if (!text)
        return bindNull();
    if (m_stmt)
        sqlite3_bind_text(m_stmt, m_nextBind, text, -1, SQLITE_TRANSIENT);
    ++m_nextBind;
    return *this;
}

// A capacity of 16 binds at most 15 bytes. A capacity of 0 binds an empty text, not NULL; the test
// keeps 0 - 1 from wrapping round to a huge length.
Statement &Statement::bindText(const char *field, std::size_t capacity)
{
    if (!field)
        return bindNull();
    if (m_stmt)
        // A field holds at most capacity - 1 text bytes before its terminator; an
        // unterminated one is cut there, as every reader of it would cut it.
        sqlite3_bind_text(m_stmt, m_nextBind, field, int(strnlen(field, capacity ? capacity - 1 : 0)),
                          SQLITE_TRANSIENT);
    ++m_nextBind;
    return *this;
}

// The length is passed explicitly, so zero bytes inside the string are kept, unlike in the pointer
// forms.
Statement &Statement::bindText(const std::string &text)
{
    if (m_stmt)
        sqlite3_bind_text(m_stmt, m_nextBind, text.data(), int(text.size()), SQLITE_TRANSIENT);
    ++m_nextBind;
    return *this;
}

Statement &Statement::bindNull()
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, m_nextBind);
    ++m_nextBind;
    return *this;
}

namespace {
// Shared by all threads. Relaxed order is enough for a plain count that guards no other data.
std::atomic<std::uint64_t> g_rowsStepped{0};
} // namespace

std::uint64_t Statement::workOnThisThread()
{
    return t_work;
}

Statement &Statement::bindValue(const sqlite3_value *value)
{
    if (m_stmt)
        sqlite3_bind_value(m_stmt, m_nextBind, value);
    ++m_nextBind;
    return *this;
}

// An unprepared statement yields its preparation code, so a loop that goes on while it sees
// SQLITE_ROW ends at once.
int Statement::step()
{
    const int rc = m_stmt ? sqlite3_step(m_stmt) : m_prepareResult;
    if (rc == SQLITE_ROW)
        g_rowsStepped.fetch_add(1, std::memory_order_relaxed);
    noteStatementResult(rc);
    return rc;
}

std::uint64_t Statement::rowsStepped()
{
    return g_rowsStepped.load(std::memory_order_relaxed);
}

// Drains rows that may come and turns SQLITE_DONE into 0, so callers compare with SQLITE_OK alone.
// It steps SQLite directly, so these rows do not enter rowsStepped().
int Statement::run()
{
    if (!m_stmt)
        return m_prepareResult;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    noteStatementResult(rc);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Names must match exactly, case included; of two columns with the same name the first is taken.
int Statement::columnIndex(const char *column) const
{
    const int count = m_stmt ? sqlite3_column_count(m_stmt) : 0;
    for (int i = 0; i < count; ++i) {
        const char *name = sqlite3_column_name(m_stmt, i);
        if (name && std::strcmp(name, column) == 0)
            return i;
    }
    // A column that the query does not select is a fault in the query text itself.
    std::fprintf(stderr, "SQLiteDB::Statement: column \"%s\" is not selected by: %s\n", column, m_sql.c_str());
#ifndef NDEBUG
    std::abort();
#endif
    // Reached only in builds with NDEBUG. The readers test for a negative index and then act as if
    // the column were null.
    return -1;
}

bool Statement::isNull(const char *column) const
{
    const int i = columnIndex(column);
    return i < 0 || sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

// SQLite converts NULL to 0, so only isNull() tells a stored 0 from a missing value.
int Statement::intValue(const char *column) const
{
    const int i = columnIndex(column);
    return i < 0 ? 0 : sqlite3_column_int(m_stmt, i);
}

std::int64_t Statement::int64Value(const char *column) const
{
    const int i = columnIndex(column);
    return i < 0 ? 0 : sqlite3_column_int64(m_stmt, i);
}

void Statement::textValue(const char *column, char *field, std::size_t capacity) const
{
    const int i = columnIndex(column);
    if (i < 0 || capacity == 0)
        return;
    const unsigned char *text = sqlite3_column_text(m_stmt, i);
    if (!text)
        return;
    // Clearing the whole field first keeps the tail of a longer earlier text from surviving behind
    // a shorter one.
    std::memset(field, 0, capacity);
    copyCString(field, unsigned(capacity), text);
}

std::string Statement::stringValue(const char *column) const
{
    const int i = columnIndex(column);
    if (i < 0)
        return std::string();
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its size.
    const unsigned char *text = sqlite3_column_text(m_stmt, i);
    return text ? std::string(reinterpret_cast<const char *>(text), std::size_t(sqlite3_column_bytes(m_stmt, i)))
                : std::string();
}

// Steps once only, so a query with many matches stops at the first.
bool rowExists(Statement &query, const char *function, int line, const char *failureLine)
{
    const int rc = query.step();
    if (rc == SQLITE_ROW) {
        // The row goes through the shared existence callback as sqlite3_exec would pass it.
        sqlite3_stmt *stmt = query.handle();
        const int count = sqlite3_column_count(stmt);
        std::vector<char *> values(static_cast<std::size_t>(count)), names(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // These pointers belong to SQLite and hold only until the statement steps again or is
            // finalized, so the callback runs before either. A null column gives a null pointer.
            values[std::size_t(i)] = const_cast<char *>(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            names[std::size_t(i)] = const_cast<char *>(sqlite3_column_name(stmt, i));
        }
        int flag = 0;
        rowExistsCallback(&flag, count, values.data(), names.data());
        return flag == 1;
    }
    if (rc != SQLITE_DONE) {
        report(function, line, "%s \n", query.sql());
        // failureLine is itself a format and must take exactly one string, the error message.
        report(function, line, failureLine, query.errorMessage());
    }
    return false;
}

namespace {
// A scoped batch waits for other connections' locks as long as one operation does.
constexpr int kScopedBatchBusyWaitMs = 300;
} // namespace

// A scope inside a running batch owns nothing: its operations join the outer one.
DbBatch::DbBatch() : m_open(!inBatch() && beginBatch(false, kScopedBatchBusyWaitMs) == 0) {}

DbBatch::~DbBatch()
{
    if (m_open)
        commit(__PRETTY_FUNCTION__, __LINE__);
}

int DbBatch::commit(const char *function, int line)
{
    // A scope inside a running batch also gets 0 here, which says nothing about whether the outer
    // batch will be stored.
    if (!m_open)
        return 0;
    // Cleared before the commit so the destructor does not end the batch a second time.
    m_open = false;
    const int rc = endBatch();
    if (rc != SQLITE_OK)
        report(function, line, "COMMIT %s\n", sqlite3_errstr(rc));
    return rc;
}

// A null m_db marks a failed opening, and the destructor then neither commits nor closes. OpenOnly
// and Autocommit act alike here; they differ only in whether the caller later calls begin().
DbOperation::DbOperation(Start start)
{
    if (openDatabase() != 0 || !g_SqliteDb)
        return;
    m_db = g_SqliteDb;
    if (start == Begin)
        begin();
}

// Leaving early commits rather than undoes: earlier writes are kept unless rollback() was called
// first. The commit's result is lost here, so writers that need it call finish().
DbOperation::~DbOperation()
{
    if (!m_db)
        return;
    if (m_inTransaction)
        commitTransaction();
    closeDatabase();
}

void DbOperation::begin()
{
    if (m_db && !m_inTransaction) {
        beginTransaction();
        m_inTransaction = true;
    }
}

void DbOperation::commit()
{
    if (m_db && m_inTransaction) {
        commitTransaction();
        m_inTransaction = false;
    }
}

namespace {

// Runs a commit helper; a failure is reported as "COMMIT" with SQLite's message.
int commitReported(sqlite3 *db, int (*commit)(), const char *function, int line)
{
    // The message is read straight after the commit, since the next call on the connection may
    // replace it.
    const int rc = commit();
    if (rc != SQLITE_OK)
        report(function, line, "COMMIT %s\n", sqlite3_errmsg(db));
    return rc;
}

} // namespace

int DbOperation::finishWithSqliteCode(const char *function, int line)
{
    if (!m_db || !m_inTransaction)
        return SQLITE_OK;
    // Cleared whatever the outcome, so the destructor does not commit again. The autocommit test
    // below skips the rollback when SQLite has already ended the transaction itself.
    m_inTransaction = false;
    const int rc = commitReported(m_db, commitTransaction, function, line);
    // A failed COMMIT leaves the transaction open; undo it so nothing half-written stays.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(m_db))
        rollbackTransaction();
    return rc;
}

// Hides SQLite's code behind the caller's: a busy COMMIT with failureCode 4 returns 4.
int DbOperation::finish(int failureCode, const char *function, int line)
{
    return finishWithSqliteCode(function, line) == SQLITE_OK ? 0 : failureCode;
}

void DbOperation::rollback()
{
    if (m_db && m_inTransaction) {
        rollbackTransaction();
        m_inTransaction = false;
    }
}

int runReplacingInsert(DbOperation &op, Statement &insert, const char *function, int line)
{
    const int rc = insert.run();
    if (rc != SQLITE_OK) {
        report(function, line, "SQL:%s\n", insert.sql());
        report(function, line, "error: %s ,  error ret : %d, \n", insert.errorMessage(), rc);
        // Comes after the reports, because the rollback may replace the error message, and before
        // the return, because the destructor would otherwise commit the deletions.
        op.rollback();
        return 4;
    }
    return op.finish(4, function, line);
}

int runSingleWrite(const char *function, int line, const std::string &sql, const std::function<void(Statement &)> &bind,
                   int failureCode)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Declared after op, so it is finalized before op closes the connection.
    Statement write(op.db(), sql);
    bind(write);
    if (write.run() != SQLITE_OK)
        return failureCode;
    return op.finish(failureCode, function, line);
}

// Works like DbOperation with Begin, on the log connection, and always starts a transaction.
LogDbOperation::LogDbOperation()
{
    if (openLogDatabase() != 0 || !g_SqliteLogDb)
        return;
    m_db = g_SqliteLogDb;
    beginLogTransaction();
    m_inTransaction = true;
}

LogDbOperation::~LogDbOperation()
{
    if (!m_db)
        return;
    if (m_inTransaction)
        commitLogTransaction();
    closeLogDatabase();
}

int LogDbOperation::finishWithSqliteCode(const char *function, int line)
{
    if (!m_db || !m_inTransaction)
        return SQLITE_OK;
    m_inTransaction = false;
    // On failure the transaction stays open until the connection closes, which undoes it.
    return commitReported(m_db, commitLogTransaction, function, line);
}

// The name must not contain a backquote, since none is escaped.
std::string quoted(const std::string &name)
{
    return '`' + name + '`';
}

} // namespace SQLiteDB
