/*
 * Keeps one row per source id in two side tables, one for display offsets and one for camera
 * service addresses. Both classes pass their column lists and a binder or reader to the shared
 * replaceRow and readRow, which do the database work. A write runs as delete, insert and finish on
 * one DbOperation, and a failed insert is rolled back. Column list, placeholders, binder and
 * reader describe the same columns, so a new field has to be added to each of them, in add and in
 * getOne.
 */
#include "db/sourceextensiontable.h"

#include "db/dboperation.h"

#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

using Binder = std::function<void(Statement &)>;
using Reader = std::function<void(const Statement &)>;

// Deletes the row of the id, then inserts the new one (values bound by bindRow, id
// first), in one transaction.
int replaceRow(const char *function, const std::string &table, const std::string &key, const char *id, std::size_t idCapacity,
               const std::string &columns, const std::string &placeholders, const Binder &bindRow)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // For an id that is not stored yet this removes nothing, so the same path serves a first add
    // and a replacement.
    Statement(op.db(), "DELETE FROM " + quoted(table) + " WHERE " + key + " = ?").bindText(id, idCapacity).run();
    Statement insert(op.db(), "INSERT INTO " + quoted(table) + " (" + columns + ") VALUES (" + placeholders + ")");
    // Binding goes by position: the nth value bound lands in the nth name of columns.
    bindRow(insert);
    if (insert.run() != SQLITE_OK) {
        report(function, __LINE__, "%s \n", insert.sql());
        report(function, __LINE__, "insert source table error: %s !\n", insert.errorMessage());
        // The delete above must not outlive a row that was not stored.
        op.rollback();
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

// Reads the row of the id; read runs only for a found row, so out stays as it was otherwise.
int readRow(const char *function, const std::string &table, const std::string &key, const char *id,
            const std::string &columns, const Reader &read)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The key and column names go into the SQL text as they are, while the id is bound as a value.
    Statement query(op.db(), "SELECT " + columns + " FROM " + quoted(table) + " WHERE " + key + " = ? LIMIT 1");
    if (!query.isPrepared()) {
        reportPrepareError(function, __LINE__, query);
        return 8;
    }
    query.bindText(id);
    // A missing row and a failed step both end in 8; only a failed prepare is reported.
    if (query.step() != SQLITE_ROW)
        return 8;
    read(query);
    return 0;
}

} // namespace

SourceExtensionTable::SourceExtensionTable() : m_table("dp_source_extension"), m_key("id")
{
}

int SourceExtensionTable::add(const SourceExtensionInfo &row)
{
    return replaceRow(__PRETTY_FUNCTION__, m_table, m_key, row.id, sizeof row.id, "id, rel_pos_x, rel_pos_y", "?, ?, ?",
                      [&](Statement &insert) {
                          insert.bindText(row.id, sizeof row.id).bindInt(row.rel_pos_x).bindInt(row.rel_pos_y);
                      });
}

int SourceExtensionTable::getOne(const char *id, SourceExtensionInfo &out)
{
    // The reader runs inside readRow, while the statement stands on the row, so capturing out by
    // reference is enough.
    return readRow(__PRETTY_FUNCTION__, m_table, m_key, id, "id, rel_pos_x, rel_pos_y", [&](const Statement &query) {
        std::memset(&out, 0, sizeof out);
        query.textValue("id", out.id, sizeof out.id);
        out.rel_pos_x = query.intValue("rel_pos_x");
        out.rel_pos_y = query.intValue("rel_pos_y");
    });
}

SourceIpcExtensionTable::SourceIpcExtensionTable() : m_table("dp_source_ipc_extension"), m_key("id")
{
}

int SourceIpcExtensionTable::add(const SourceIpcExtensionInfo &row)
{
    return replaceRow(__PRETTY_FUNCTION__, m_table, m_key, row.id, sizeof row.id,
                      "id, web_svc, media_svc, ptz_url, image_url", "?, ?, ?, ?, ?", [&](Statement &insert) {
                          // The capacities come from sizeof, 512 for web_svc and 256 for the other
                          // addresses, so a resized field needs no change here.
                          insert.bindText(row.id, sizeof row.id)
                              .bindText(row.web_svc, sizeof row.web_svc)
                              .bindText(row.media_svc, sizeof row.media_svc)
                              .bindText(row.ptz_url, sizeof row.ptz_url)
                              .bindText(row.image_url, sizeof row.image_url);
                      });
}

int SourceIpcExtensionTable::getOne(const char *id, SourceIpcExtensionInfo &out)
{
    // Values are fetched by column name, so the order of this list matters less than in add, where
    // it must match the binder.
    return readRow(__PRETTY_FUNCTION__, m_table, m_key, id, "id, web_svc, media_svc, ptz_url, image_url",
                   [&](const Statement &query) {
                       std::memset(&out, 0, sizeof out);
                       query.textValue("id", out.id, sizeof out.id);
                       query.textValue("web_svc", out.web_svc, sizeof out.web_svc);
                       query.textValue("media_svc", out.media_svc, sizeof out.media_svc);
                       query.textValue("ptz_url", out.ptz_url, sizeof out.ptz_url);
                       query.textValue("image_url", out.image_url, sizeof out.image_url);
                   });
}

} // namespace SQLiteDB
