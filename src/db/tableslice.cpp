#include "db/tableslice.h"

#include "db/dboperation.h"

#include <sqlite3.h>

namespace SQLiteDB {

namespace {

std::shared_ptr<sqlite3_value> copied(sqlite3_value *value)
{
    return std::shared_ptr<sqlite3_value>(sqlite3_value_dup(value), sqlite3_value_free);
}

// The rows after `after` in the order (columns, then rowid), written out column by
// column so that a NULL in an order column, which sorts first, still has its place:
// (c0 > v0) OR (c0 IS v0 AND c1 > v1) OR ... OR (c0 IS v0 AND ... AND rowid > r).
// Each value appears in the text as often as it is bound, in the same order.
std::string followingRows(const std::vector<std::string> &order, const SliceKey &after,
                          std::vector<const sqlite3_value *> &binds)
{
    std::vector<std::string> columns = order;
    columns.push_back("rowid");
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string term;
        for (std::size_t j = 0; j < i; ++j) {
            term += columns[j] + " IS ? AND ";
            binds.push_back(after.values[j].get());
        }
        if (sqlite3_value_type(after.values[i].get()) == SQLITE_NULL) {
            term += columns[i] + " IS NOT NULL";
        } else {
            term += columns[i] + " > ?";
            binds.push_back(after.values[i].get());
        }
        text += (text.empty() ? "(" : " OR (") + term + ")";
    }
    return text;
}

} // namespace

int readSlice(const char *function, const SliceQuery &query, const SliceKey &after, int limit,
              const std::function<void(const Statement &)> &row, std::vector<SliceKey> *keys)
{
    std::vector<const sqlite3_value *> afterValues;
    std::string where = query.condition;
    // A key of another order (or none at all) cannot place a row: read from the start.
    if (after.values.size() == query.order.size() + 1) {
        const std::string following = followingRows(query.order, after, afterValues);
        where = where.empty() ? following : "(" + where + ") AND (" + following + ")";
    }
    // The key columns are read only by a reader that pages; a whole reading reads as it
    // always did.
    std::string keyColumns;
    std::string orderBy;
    for (const std::string &column : query.order) {
        keyColumns += ", " + column;
        orderBy += column + " ASC, ";
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement statement(op.db(), "SELECT " + query.columns + (keys ? keyColumns + ", rowid" : std::string()) +
                                     " FROM " + quoted(query.table) + (where.empty() ? "" : " WHERE " + where) +
                                     " ORDER BY " + orderBy + "rowid ASC" + (limit < 0 ? "" : " LIMIT ?"));
    if (!statement.isPrepared()) {
        if (query.prepareFailed)
            return query.prepareFailed(function, statement);
        report(function, __LINE__, "SQL:%s\n", statement.sql());
        return statement.prepareResult();
    }
    if (query.bind)
        query.bind(statement);
    for (const sqlite3_value *value : afterValues)
        statement.bindValue(value);
    if (limit >= 0)
        statement.bindInt(limit);
    const int keyCount = static_cast<int>(query.order.size()) + 1;
    while (statement.step() == SQLITE_ROW) {
        row(statement);
        if (!keys)
            continue;
        SliceKey key;
        const int first = sqlite3_column_count(statement.handle()) - keyCount;
        for (int i = 0; i < keyCount; ++i)
            key.values.push_back(copied(sqlite3_column_value(statement.handle(), first + i)));
        keys->push_back(std::move(key));
    }
    return 0;
}

std::string likeContaining(const std::string &text)
{
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + '%';
}

bool moreRowsThan(const char *function, const std::string &select, const std::function<void(Statement &)> &bind,
                  int limit)
{
    DbOperation op;
    if (!op.isOpen())
        return false;
    Statement statement(op.db(), "SELECT count(*) AS n FROM (" + select + " LIMIT ?)");
    if (!statement.isPrepared()) {
        report(function, __LINE__, "SQL:%s\n", statement.sql());
        return false;
    }
    if (bind)
        bind(statement);
    statement.bindInt(limit + 1);
    return statement.step() == SQLITE_ROW && statement.int64Value("n") > limit;
}

} // namespace SQLiteDB
