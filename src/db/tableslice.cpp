#include "db/tableslice.h"

#include "db/dboperation.h"

#include <QDebug>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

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
// A key without NULL takes one row-value comparison instead, (c0, c1, ..., rowid) >
// (v0, v1, ..., r), which means the same (a row whose first differing column is NULL sorts
// before the key and compares as NULL, so it is left out) and lets SQLite seek to the key
// in an index of the order, where the terms above make it step through every row before.
std::string followingRows(const std::vector<std::string> &order, const SliceKey &after,
                          std::vector<const sqlite3_value *> &binds)
{
    std::vector<std::string> columns = order;
    columns.push_back("rowid");
    bool anyNull = false;
    for (const auto &value : after.values)
        anyNull = anyNull || sqlite3_value_type(value.get()) == SQLITE_NULL;
    if (!anyNull) {
        std::string left, right;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            left += (i ? ", " : "") + columns[i];
            right += i ? ", ?" : "?";
            binds.push_back(after.values[i].get());
        }
        return "(" + left + ") > (" + right + ")";
    }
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

namespace {

// The query with its rows limited to those granted, by a join SQLite plans itself.
SliceQuery joined(const SliceQuery &query, const GrantFilter &grants)
{
    SliceQuery out = query;
    const std::string grant = grants.key + " IN (SELECT " + grants.column + " FROM " + quoted(grants.table) +
                              " WHERE user_id = ?)";
    out.condition = query.condition.empty() ? grant : "(" + query.condition + ") AND " + grant;
    const int userId = grants.userId;
    out.bind = [bind = query.bind, userId](Statement &statement) {
        if (bind)
            bind(statement);
        statement.bindInt(userId);
    };
    return out;
}

// The query with its rows limited to the given key values.
SliceQuery among(const SliceQuery &query, const std::string &key, const std::vector<std::shared_ptr<sqlite3_value>> &values)
{
    SliceQuery out = query;
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i)
        list += i ? ", ?" : "?";
    const std::string in = key + " IN (" + list + ")";
    out.condition = query.condition.empty() ? in : "(" + query.condition + ") AND " + in;
    out.bind = [bind = query.bind, &values](Statement &statement) {
        if (bind)
            bind(statement);
        for (const auto &value : values)
            statement.bindValue(value.get());
    };
    return out;
}

std::string valueText(sqlite3_value *value)
{
    const unsigned char *text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char *>(text), std::size_t(sqlite3_value_bytes(value))) : std::string();
}

} // namespace

namespace {

// The user's granted keys when there are at most `most` of them (through the grant
// table's index on user_id; counted first, so that many grants cost one row), false when
// there are more or they cannot be read.
bool fewGrants(const char *function, const GrantFilter &grants, int most,
               std::vector<std::shared_ptr<sqlite3_value>> &out)
{
    const std::string select = "SELECT " + grants.column + " FROM " + quoted(grants.table) + " WHERE user_id = ?";
    const int userId = grants.userId;
    const auto bindUser = [userId](Statement &statement) { statement.bindInt(userId); };
    if (moreRowsThan(function, select, bindUser, most))
        return false;
    DbOperation op;
    if (!op.isOpen())
        return false;
    Statement read(op.db(), select);
    if (!read.isPrepared())
        return false;
    bindUser(read);
    out.clear();
    while (read.step() == SQLITE_ROW)
        out.push_back(copied(sqlite3_column_value(read.handle(), 0)));
    return int(out.size()) <= most;
}

} // namespace

int readGrantedSlice(const char *function, const SliceQuery &query, const GrantFilter &grants, const SliceKey &after,
                     int limit, const std::function<void(const Statement &)> &row, std::vector<SliceKey> *keys)
{
    // A user granted few rows: those rows are looked up by their keys. Reading the table
    // in order and asking for grants would step through every row of a table that holds
    // many rows but few of them granted.
    std::vector<std::shared_ptr<sqlite3_value>> granted;
    if (fewGrants(function, grants, kFewGrants, granted))
        return granted.empty() ? 0 : readSlice(function, among(query, grants.key, granted), after, limit, row, keys);
    if (limit < 0)
        return readSlice(function, joined(query, grants), after, limit, row, keys);
    // Otherwise the next rows in order are read in growing rounds and the grant table
    // asked about those, until the slice is full, the table ends, or as many rows were
    // looked at as a reading may look at.
    const int most = std::max(kMinGrantWindow, 2 * limit);
    std::vector<std::shared_ptr<sqlite3_value>> chosen;
    SliceKey cursor = after;
    int examined = 0;
    bool ended = false;
    for (int batch = limit; int(chosen.size()) < limit && examined < most; batch *= 4) {
        batch = std::min(batch, most - examined);
        SliceQuery candidates = query;
        candidates.columns = grants.key;
        std::vector<std::shared_ptr<sqlite3_value>> ids;
        std::vector<SliceKey> idKeys;
        const int result = readSlice(function, candidates, cursor, batch, [&ids](const Statement &statement) {
            ids.push_back(copied(sqlite3_column_value(statement.handle(), 0)));
        }, &idKeys);
        if (result != 0)
            return result;
        examined += int(ids.size());
        ended = int(ids.size()) < batch;
        if (ids.empty())
            break;
        std::unordered_set<std::string> granted;
        {
            DbOperation op;
            if (!op.isOpen())
                return 1;
            std::string list;
            for (std::size_t i = 0; i < ids.size(); ++i)
                list += i ? ", ?" : "?";
            Statement check(op.db(), "SELECT " + grants.column + " FROM " + quoted(grants.table) +
                                         " WHERE user_id = ? AND " + grants.column + " IN (" + list + ")");
            if (!check.isPrepared()) {
                report(function, __LINE__, "SQL:%s\n", check.sql());
                return check.prepareResult();
            }
            check.bindInt(grants.userId);
            for (const auto &id : ids)
                check.bindValue(id.get());
            while (check.step() == SQLITE_ROW)
                granted.insert(valueText(sqlite3_column_value(check.handle(), 0)));
        }
        for (const auto &id : ids) {
            if (int(chosen.size()) < limit && granted.count(valueText(id.get())))
                chosen.push_back(id);
        }
        if (ended)
            break;
        cursor = idKeys.back();
    }
    if (int(chosen.size()) < limit && !ended && examined >= most)
        qWarning().noquote() << QStringLiteral("%1: rows granted to the user were looked for among the next %2 rows of %3 "
                                               "only; the rest are not read")
                                    .arg(QString::fromStdString(qualifiedName(function)))
                                    .arg(most)
                                    .arg(QString::fromStdString(query.table));
    if (chosen.empty())
        return 0;
    return readSlice(function, among(query, grants.key, chosen), SliceKey(), -1, row, keys);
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

void reportRowsLeftOut(const char *who, const char *what, int cap)
{
    qWarning().noquote() << QStringLiteral("%1: more than %2 %3 are stored; the first %2 are read")
                                .arg(QLatin1String(who))
                                .arg(cap)
                                .arg(QLatin1String(what));
}

} // namespace SQLiteDB
