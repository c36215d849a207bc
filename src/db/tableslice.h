#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_value;

// Reading a stored table one slice at a time, in a fixed order, from just after the last
// row of the slice before (keyset paging): a view takes the rows it shows, never the whole
// table, and a later page costs what the first does, however far into the table it lies.

namespace SQLiteDB {

class Statement;

// Where a row stands in a slice's order: the values of its order columns and its rowid,
// as SQLite held them (storage class kept). An empty key stands before the first row.
struct SliceKey
{
    bool atStart() const { return values.empty(); }

    std::vector<std::shared_ptr<sqlite3_value>> values; // the order columns, then rowid
};

// One ordered reading of a table: the columns the reader takes, the rows it takes
// (`condition` after WHERE, empty for all, with the values `bind` binds) and the columns
// it orders by, ascending; rowid closes the order, so rows that tie still have one place.
struct SliceQuery
{
    std::string table;
    std::string columns;
    std::string condition;
    std::function<void(Statement &)> bind;
    std::vector<std::string> order;
    // Reports a statement that could not be prepared, under the reading operation's name,
    // and gives what the reading returns then. None: "SQL:%s\n" and SQLite's code.
    std::function<int(const char *function, const Statement &statement)> prepareFailed;
};

// Takes at most `limit` rows (negative: no limit) that follow `after` in the query's order,
// calling `row` for each (columns read by name) and appending each row's key to `keys`
// when given. 0; what the query's prepareFailed gives when the statement cannot be
// prepared; 1 no database.
int readSlice(const char *function, const SliceQuery &query, const SliceKey &after, int limit,
              const std::function<void(const Statement &)> &row, std::vector<SliceKey> *keys = nullptr);

// The rows of a table granted to a user in a grant table: `key` of the read table is named
// in `column` of `table`, beside user_id.
struct GrantFilter
{
    std::string table;
    std::string column;
    std::string key;
    int userId = 0;
};

// readSlice keeping only the rows granted to the user. A user granted at most
// kFewGrants rows has them looked up by their keys. Otherwise a limited reading takes the
// next rows in order from the table and asks the grant table about those only, in growing
// rounds, looking at no more rows in all than kMinGrantWindow or twice its limit (one line
// when rows beyond were left unread): a slice then costs a reading of each table, never a
// lookup for every grant nor a step through every row. A whole reading (no limit) lets
// SQLite join the two.
constexpr int kFewGrants = 1024;
// The rows a limited granted reading of many grants looks at, at least (twice its limit
// when that is more).
constexpr int kMinGrantWindow = 8192;
int readGrantedSlice(const char *function, const SliceQuery &query, const GrantFilter &grants, const SliceKey &after,
                     int limit, const std::function<void(const Statement &)> &row, std::vector<SliceKey> *keys);

// A LIKE pattern (with ESCAPE '\\') for the texts that hold `text` as it is written: its
// own '%', '_' and '\\' match only themselves.
std::string likeContaining(const std::string &text);

// Whether `select` (a SELECT with the values `bind` binds first) gives more than `limit`
// rows, counted in SQL without taking more than limit + 1 of them: one row read. False
// when it cannot be read.
bool moreRowsThan(const char *function, const std::string &select, const std::function<void(Statement &)> &bind,
                  int limit);

// For a list that builds `size` rows a slice and asked readSlice for one more: keeps the
// first `size` of `rows`, moves `after` to the key of the last one kept, and tells whether
// more rows follow.
template<class Row>
bool keepSlice(std::vector<Row> &rows, const std::vector<SliceKey> &keys, int size, SliceKey &after)
{
    const bool more = rows.size() > static_cast<std::size_t>(size);
    if (more)
        rows.resize(static_cast<std::size_t>(size));
    if (!rows.empty() && keys.size() >= rows.size())
        after = keys[rows.size() - 1];
    return more;
}

// For a list that reads at most `cap` rows and asked readSlice for one more: keeps the
// first `cap` of `rows` and tells whether rows were left out.
template<class Row>
bool keepAtMost(std::vector<Row> &rows, int cap)
{
    if (rows.size() <= static_cast<std::size_t>(cap))
        return false;
    rows.resize(static_cast<std::size_t>(cap));
    return true;
}

// The rows a reader of what one canvas, one scene or one polling source holds (windows,
// cells, audio outputs, grid rectangles, steps) takes at most: far above what any of them
// can use, so only a table grown by other hands is cut.
constexpr int kMaxListedRows = 4096;

// The rows a reader of a node table (the decoders, the encoders and their sources, the
// outputs of a matrix) takes at most: the node id has 16 bits, so no installation holds
// more nodes of a kind, and only a table grown by other hands is cut.
constexpr int kMaxNodeRows = 65536;

// Writes "<who>: more than <cap> <what> are stored; the first <cap> are read".
void reportRowsLeftOut(const char *who, const char *what, int cap);

// The rows a reader that starts a thread a row takes at most (the source polls).
constexpr int kMaxThreadRows = 1024;

// The walls, and the matrices, a reader of the whole table takes at most: each becomes a
// canvas of every page (tens of milliseconds and a megabyte or two to build), a selector
// button and a row of the lists, so the two together hold what the pages build at start
// to a few dozen canvases.
constexpr int kMaxCanvasRows = 32;

// The first `cap` rows (kMaxListedRows unless named) of a table in the reader's order:
// `read(limit, rows)` appends at most `limit` rows and is asked for one more than are
// kept, so that one line naming `who` and `what` says when more are stored. Tells whether
// rows were left out.
template<class Row, class Read>
bool readListedRows(const char *who, const char *what, std::vector<Row> &rows, Read read, int cap = kMaxListedRows)
{
    rows.clear();
    read(cap + 1, rows);
    const bool cut = keepAtMost(rows, cap);
    if (cut)
        reportRowsLeftOut(who, what, cap);
    return cut;
}

// readListedRows for a node table: every stored node up to the id space.
template<class Row, class Read>
bool readNodeRows(const char *who, const char *what, std::vector<Row> &rows, Read read)
{
    return readListedRows(who, what, rows, read, kMaxNodeRows);
}

// The pages of an ordered table that a view shows one at a time: the rows of the current
// page only, and the key each page visited since the reset starts after, so that paging
// back shows what was shown before. A page read takes one row more than a page holds, to
// know whether another page follows.
template<class Row>
class PagedRows
{
public:
    // Appends at most `limit` rows following `after` to `rows`, and their keys to `keys`.
    using Reader = std::function<int(const SliceKey &after, int limit, std::vector<Row> &rows,
                                     std::vector<SliceKey> &keys)>;

    // Starts again at the first page, `perPage` rows a page (at least 1).
    void reset(Reader reader, int perPage)
    {
        m_reader = std::move(reader);
        m_perPage = perPage > 0 ? perPage : 1;
        m_starts.assign(1, SliceKey());
        m_page = 0;
        load();
    }
    // The same with the first page already read by reader elsewhere (perPage + 1 rows
    // asked for, as a page read asks), e.g. on the database worker's thread.
    void resetWithFirstPage(Reader reader, int perPage, std::vector<Row> rows, std::vector<SliceKey> keys)
    {
        m_reader = std::move(reader);
        m_perPage = perPage > 0 ? perPage : 1;
        m_starts.assign(1, SliceKey());
        m_page = 0;
        m_rows = std::move(rows);
        takePage(keys);
    }
    // Moves one page on (false on the last page) or back (false on the first).
    bool next() { return turn(true); }
    bool previous() { return turn(false); }

    // A turn whose page is read elsewhere (the database worker's thread): the key the page
    // one on (forward) or one back starts after; false when there is none (the last page,
    // or the first).
    bool turnStart(bool forward, SliceKey &after) const
    {
        if (forward ? !m_hasNext : m_page <= 0)
            return false;
        after = forward ? m_lastKey : m_starts[static_cast<std::size_t>(m_page) - 1];
        return true;
    }
    // Takes that page's rows (perPage + 1 asked for, as a page read asks) and moves to it.
    // False, with nothing changed, when a page after the first came empty: its rows went
    // away since, and the view starts again at the first page.
    bool turnWith(bool forward, std::vector<Row> rows, const std::vector<SliceKey> &keys)
    {
        const int page = forward ? m_page + 1 : m_page - 1;
        if (rows.empty() && page > 0)
            return false;
        if (forward) {
            m_starts.resize(static_cast<std::size_t>(m_page) + 1);
            m_starts.push_back(m_lastKey);
        }
        m_page = page;
        m_rows = std::move(rows);
        takePage(keys);
        return true;
    }
    int perPage() const { return m_perPage; }

    const std::vector<Row> &rows() const { return m_rows; }
    int page() const { return m_page; }
    bool hasNext() const { return m_hasNext; }
    // The pages known from where the view stands: those before, this one and the next
    // when there is one; 0 for an empty table.
    int knownPages() const { return m_rows.empty() && m_page == 0 ? 0 : m_page + 1 + (m_hasNext ? 1 : 0); }

private:
    bool turn(bool forward)
    {
        SliceKey after;
        if (!turnStart(forward, after))
            return false;
        std::vector<Row> rows;
        std::vector<SliceKey> keys;
        if (m_reader)
            m_reader(after, m_perPage + 1, rows, keys);
        if (!turnWith(forward, std::move(rows), keys)) {
            // The rows of that page went away since: start again.
            m_starts.assign(1, SliceKey());
            m_page = 0;
            load();
        }
        return true;
    }
    // The first page read anew.
    void load()
    {
        m_rows.clear();
        m_hasNext = false;
        m_lastKey = SliceKey();
        if (!m_reader)
            return;
        std::vector<SliceKey> keys;
        m_reader(m_starts[static_cast<std::size_t>(m_page)], m_perPage + 1, m_rows, keys);
        takePage(keys);
    }
    // The rows read for this page (one more than it holds when another follows) kept.
    void takePage(const std::vector<SliceKey> &keys)
    {
        m_hasNext = false;
        m_lastKey = SliceKey();
        if (m_rows.size() > static_cast<std::size_t>(m_perPage)) {
            m_rows.resize(static_cast<std::size_t>(m_perPage));
            m_hasNext = true;
        }
        if (!m_rows.empty() && keys.size() >= m_rows.size())
            m_lastKey = keys[m_rows.size() - 1];
    }

    Reader m_reader;
    int m_perPage = 1;
    int m_page = 0;
    bool m_hasNext = false;
    std::vector<SliceKey> m_starts;
    SliceKey m_lastKey;
    std::vector<Row> m_rows;
};

} // namespace SQLiteDB
