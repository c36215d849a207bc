/*
 * Builds and runs the SQL for window and audio-state rows, taking the table name, the columns and
 * the key from a WindowTableShape. SQL text and binders come in pairs: values are bound in
 * placeholder order, so a change to one of a pair needs the same change in the other. Reads,
 * deletes and modifications each open their own DbOperation, while the insert joins the caller's,
 * which already holds the delete of the old row. Writes end in finish(), whose result becomes the
 * return code; reads append to the caller's list and need no finish().
 */
#include "db/windowrows.h"

#include "db/tableslice.h"

#include "db/dboperation.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

const char *const kAudioStatusAssignments =
    "win_id = ?, status = ?, source_id = ?, source_url = ?, protocol = ?, b_server = ?, server_ip = ?";

// Binds the seven values in the order of kAudioStatusAssignments, so values for a WHERE after that
// text must be bound afterwards.
Statement &bindAudioStatus(Statement &statement, const AudioStateInfo &audio)
{
    return statement.bindInt(audio.win_id)
        .bindInt(audio.status)
        .bindText(audio.source_id, sizeof audio.source_id)
        .bindText(audio.source_url, sizeof audio.source_url)
        .bindInt(audio.protocol)
        .bindInt(audio.b_server)
        .bindText(audio.server_ip, sizeof audio.server_ip);
}

std::string newAudioRowInsert(const std::string &table)
{
    return "INSERT INTO " + quoted(table) +
           " (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
}

// The order is that of the column list in newAudioRowInsert: -1 goes to win_id, 100 to volume, and
// the three zeros to mute, delay and status. The capacity is a parameter because sizeof on the ip
// pointer would give the pointer's size, not the buffer's.
Statement &bindNewAudioRow(Statement &statement, int wallId, const char *ip, std::size_t ipCapacity)
{
    return statement.bindInt(wallId)
        .bindText(ip, ipCapacity)
        .bindInt(-1)
        .bindInt(100)
        .bindInt(0)
        .bindInt(0)
        .bindInt(0)
        .bindText("")
        .bindText("");
}

std::string WindowTableShape::columns() const
{
    return windowColumns(withIp);
}

// Both forms begin with id and wall_id, which lets bindKey bind those two first and add ip only
// for a matrix table.
std::string WindowTableShape::keyCondition() const
{
    return withIp ? " WHERE id = ? AND wall_id = ? AND ip = ?" : " WHERE id = ? AND wall_id = ?";
}

// In an UPDATE the SET values must be bound before this call, since the key's placeholders come
// last in the text.
Statement &WindowTableShape::bindKey(Statement &statement, const WindowInfo &window) const
{
    statement.bindInt(window.id).bindInt(window.wall_id);
    return withIp ? statement.bindText(window.ip, sizeof window.ip) : statement;
}

// The caller's operation must still be open here: the rollback on failure undoes the caller's
// delete together with the failed insert.
int insertReplacingWindow(DbOperation &op, const char *function, const WindowTableShape &shape,
                          const WindowInfo &window)
{
    const std::string columns = shape.columns();
    // One placeholder per column of the comma-separated list.
    std::string values = "?";
    // Counting commas keeps the placeholders in step with the column list: "a, b, c" has two
    // commas and gives "?, ?, ?". This holds as long as no column name contains a comma.
    for (std::size_t i = 0; i < std::size_t(std::count(columns.begin(), columns.end(), ',')); ++i)
        values += ", ?";
    Statement insert(op.db(), "INSERT INTO " + quoted(shape.table) + " (" + columns + ") VALUES (" + values + ")");
    bindWindowInfo(insert, window);
    // ip is bound after the shared values because columns() puts it last.
    if (shape.withIp)
        insert.bindText(window.ip, sizeof window.ip);
    if (insert.run() != SQLITE_OK) {
        report(function, __LINE__, "%s \n", insert.sql());
        report(function, __LINE__, "insert window table error: %s !\n", insert.errorMessage());
        // The delete before it would otherwise lose the window that was there.
        op.rollback();
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

// The condition goes into the SQL as text, so its values belong in placeholders filled by bind.
// Unlike in readWindowRows, bind is called unchecked and must not be empty. The clearing flag and
// wallId change only the report, not which rows are deleted.
int deleteWindowRows(const char *function, const std::string &table, const std::string &condition,
                     const RowBinder &bind, bool clearing, int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement remove(op.db(), "DELETE FROM " + quoted(table) + " WHERE " + condition);
    bind(remove);
    if (remove.run() != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s \n", remove.sql());
        if (clearing)
            report(function, __LINE__, "delete wall(%d) window error!\n", wallId);
        else
            report(function, __LINE__, "delete window error!\n");
        return 5;
    }
    return op.finish(5, function, __LINE__);
}

int readWindowRows(const char *function, const WindowTableShape &shape, const std::string &tail, const RowBinder &bind,
                   std::vector<WindowInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // At most kMaxListedRows rows, far above any canvas's window limit: a file from
    // elsewhere holding a million windows of one wall costs what a full canvas does.
    Statement query(op.db(), "SELECT " + shape.columns() + " FROM " + quoted(shape.table) + tail + " LIMIT " +
                                 std::to_string(kMaxListedRows + 1));
    // Checked before binding or reading, so a failure here leaves the caller's list untouched.
    if (!query.isPrepared()) {
        report(function, __LINE__, "SQL:%s\n", query.sql());
        return 8;
    }
    // A tail without placeholders may come with an empty binder.
    if (bind)
        bind(query);
    int read = 0;
    // The query asks for one row above the limit, only to learn whether more exist. With a limit
    // of 3 and 4 matching rows, three are appended and the fourth raises read to 4, which ends the
    // loop and triggers the report below; with exactly 3 rows, read stays 3 and nothing is
    // reported.
    while (query.step() == SQLITE_ROW && ++read <= kMaxListedRows) {
        WindowInfo window;
        // Whatever the reader does not fill stays zero, such as ip for a wall table. Clearing by
        // bytes requires WindowInfo to remain plain data.
        std::memset(&window, 0, sizeof window);
        readWindowInfo(query, window);
        if (shape.withIp)
            query.textValue("ip", window.ip, sizeof window.ip);
        out.push_back(window);
    }
    if (read > kMaxListedRows)
        reportRowsLeftOut(qualifiedName(function).c_str(), "windows", kMaxListedRows);
    return 0;
}

std::string inList(std::size_t count)
{
    std::string list = " IN (";
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ", ?";
    return list + ")";
}

// Order and row limit apply to each statement, not to the whole result: 1200 ids run as 500, 500
// and 200, giving three ordered runs one after another. An id repeated within a batch matches its
// rows once, but repeated across batches it appends them again.
int readWindowRowsOfSources(const char *function, const WindowTableShape &shape,
                            const std::vector<std::string> &sourceIds, const std::string &order,
                            std::vector<WindowInfo> &out)
{
    for (std::size_t first = 0; first < sourceIds.size(); first += kIdsPerStatement) {
        const std::size_t count = std::min(kIdsPerStatement, sourceIds.size() - first);
        const int rc = readWindowRows(function, shape, " WHERE source_id" + inList(count) + " " + order,
                                      [&](Statement &query) {
                                          for (std::size_t i = first; i < first + count; ++i)
                                              query.bindText(sourceIds[i]);
                                      },
                                      out);
        // Rows appended by earlier batches stay in the list when a later one fails.
        if (rc != 0)
            return rc;
    }
    return 0;
}

namespace {

// The assignments that set a part of a window, and the binder of their values.
std::string partAssignments(WindowPart part)
{
    switch (part) {
    case WindowPart::Level:
        return "level = ?";
    case WindowPart::Rect:
        return "left = ?, top = ?, width = ?, height = ?";
    case WindowPart::Source:
        return "input_id = ?, source_id = ?, source_type = ?, media_url = ?, sub_media_url = ?, stream_type = ?,"
               " has_audio = ?, protocol = ?, b_server = ?, server_ip = ?";
    case WindowPart::StreamType:
        break;
    }
    return "stream_type = ?";
}

// Must bind exactly the columns partAssignments names for the same part, in the same order.
Statement &bindPart(Statement &statement, const WindowInfo &window, WindowPart part)
{
    switch (part) {
    case WindowPart::Level:
        return statement.bindInt(window.level);
    case WindowPart::Rect:
        return statement.bindInt(window.left).bindInt(window.top).bindInt(window.width).bindInt(window.height);
    case WindowPart::Source:
        return statement.bindInt(window.input_id)
            .bindText(window.source_id, sizeof window.source_id)
            .bindInt(window.source_type)
            .bindText(window.media_url, sizeof window.media_url)
            .bindText(window.sub_media_url, sizeof window.sub_media_url)
            .bindInt(window.stream_type)
            .bindInt(window.has_audio)
            .bindInt(window.protocol)
            .bindInt(window.b_server)
            .bindText(window.server_ip, sizeof window.server_ip);
    case WindowPart::StreamType:
        break;
    }
    return statement.bindInt(window.stream_type);
}

} // namespace

int modifyWindowPart(const char *function, const WindowTableShape &shape, const WindowInfo *window, WindowPart part)
{
    if (!window) {
        report(function, __LINE__, "param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // An UPDATE that matches no row succeeds in SQLite, so the row is looked up first to tell a
    // missing window from a stored change.
    Statement check(op.db(), "SELECT id FROM " + quoted(shape.table) + shape.keyCondition() + " LIMIT 1");
    shape.bindKey(check, *window);
    if (!rowExists(check, function, __LINE__, "check window table error: %s !\n")) {
        report(function, __LINE__, "the window data(id: %d %s:%d user_id: %d) is not exsit \n", window->id,
               shape.wallLabel, window->wall_id, window->user_id);
        return 2;
    }
    // The record supplies both the new values and the key, so its id and wall_id, and ip for a
    // matrix, must name the existing row.
    Statement update(op.db(), "UPDATE " + quoted(shape.table) + " SET " + partAssignments(part) + shape.keyCondition());
    bindPart(update, *window, part);
    if (shape.bindKey(update, *window).run() != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s \n", update.sql());
        report(function, __LINE__, "insert window table error: %s !\n", update.errorMessage());
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

} // namespace SQLiteDB
