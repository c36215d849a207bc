/*
 * Reads and writes the source table together with the grants that tie sources to users. Two record
 * shapes are served: SourceInfo for the views and DataQRM_Source_DevInfo for the full row, each
 * with a column list and a reader that must name the same columns. Queries funnel through a few
 * helpers, readList, readNamed and readOne for short records and the granted slice reader for full
 * ones, and updates go through updateById or updateByIp. A source has to be stored before it is
 * granted, and del removes its dependent rows along with it. Each method that touches the database
 * directly opens its own DbOperation.
 */
#include "db/sourcetable.h"

#include "base/helpers.h"
#include "db/dboperation.h"
#include "db/tableslice.h"
#include "db/tablewrites.h"
#include "db/usertable.h"

#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace SQLiteDB {

// The columns readSourceInfo looks up by name. SourcePlanTable splits this text at its commas to
// prefix an alias, so keep it to plain column names without expressions.
const char *const kSourceInfoColumns = "dev_id, ip, name, id, type, media_url, sub_media_url, b_audio, width, height, "
                                       "sub_width, sub_height, fps, b_server, server_ip";

// Fills only what the table stores: stream_type, sort and time are left alone, so callers clear
// the record first. The statement must stand on a row.
void readSourceInfo(const Statement &row, SourceInfo &out)
{
    out.dev_id = row.intValue("dev_id");
    row.textValue("ip", out.ip, sizeof out.ip);
    row.textValue("name", out.name, sizeof out.name);
    row.textValue("id", out.id, sizeof out.id);
    out.type = row.intValue("type");
    row.textValue("media_url", out.media_url, sizeof out.media_url);
    row.textValue("sub_media_url", out.sub_media_url, sizeof out.sub_media_url);
    out.b_audio = row.intValue("b_audio");
    out.width = row.intValue("width");
    out.height = row.intValue("height");
    out.sub_width = row.intValue("sub_width");
    out.sub_height = row.intValue("sub_height");
    out.fps = row.intValue("fps");
    // The cast keeps the low 8 bits, so a stored 256 would read as 0.
    out.b_server = std::uint8_t(row.intValue("b_server"));
    row.textValue("server_ip", out.server_ip, sizeof out.server_ip);
}

namespace {

// The columns of readFullRow. gen_time is written by add but not read back, and trans_type is
// absent because it belongs to the grant.
const char *const kFullRowColumns = "id, dev_id, name, type, ip, port, m_multicast_ip, m_multicast_port, s_multicast_ip, "
                                    "s_multicast_port, media_url, sub_media_url, width, height, sub_width, sub_height, "
                                    "encode_type, fps, b_bframe, ref_frame, b_audio, audio_type, audio_width, audio_mode, "
                                    "audio_sample_rate, audio_frame_cnt, group_id, sort, b_server, server_ip";

void readFullRow(const Statement &row, DataQRM_Source_DevInfo &out)
{
    row.textValue("id", out.id, sizeof out.id);
    out.dev_id = row.intValue("dev_id");
    row.textValue("name", out.name, sizeof out.name);
    // The narrow fields of this record keep only their low bits: a stored width of 65537 would
    // read as 1 in its 16-bit field.
    out.type = std::uint16_t(row.intValue("type"));
    row.textValue("ip", out.ip, sizeof out.ip);
    out.port = row.intValue("port");
    row.textValue("m_multicast_ip", out.m_multicast_ip, sizeof out.m_multicast_ip);
    out.m_multicast_port = row.intValue("m_multicast_port");
    row.textValue("s_multicast_ip", out.s_multicast_ip, sizeof out.s_multicast_ip);
    out.s_multicast_port = row.intValue("s_multicast_port");
    row.textValue("media_url", out.media_url, sizeof out.media_url);
    row.textValue("sub_media_url", out.sub_media_url, sizeof out.sub_media_url);
    out.width = std::uint16_t(row.intValue("width"));
    out.height = std::uint16_t(row.intValue("height"));
    out.sub_width = std::uint16_t(row.intValue("sub_width"));
    out.sub_height = std::uint16_t(row.intValue("sub_height"));
    out.encode_type = std::uint8_t(row.intValue("encode_type"));
    out.fps = std::uint8_t(row.intValue("fps"));
    out.b_bframe = std::uint8_t(row.intValue("b_bframe"));
    out.ref_frame = std::uint8_t(row.intValue("ref_frame"));
    out.b_audio = std::uint8_t(row.intValue("b_audio"));
    out.audio_type = std::uint8_t(row.intValue("audio_type"));
    out.audio_width = std::uint8_t(row.intValue("audio_width"));
    out.audio_mode = std::uint8_t(row.intValue("audio_mode"));
    out.audio_sample_rate = row.intValue("audio_sample_rate");
    out.audio_frame_cnt = row.intValue("audio_frame_cnt");
    out.group_id = row.intValue("group_id");
    // Read as 64 bits, the width of the field; intValue would not carry a large sort.
    out.sort = row.int64Value("sort");
    out.b_server = std::uint8_t(row.intValue("b_server"));
    row.textValue("server_ip", out.server_ip, sizeof out.server_ip);
}

// A slice reader's row callback appending full rows to `out`.
std::function<void(const Statement &)> fullRowsInto(std::vector<DataQRM_Source_DevInfo> &out)
{
    // The callback holds a reference to out, so the vector has to outlive the slice read it is
    // passed to.
    return [&out](const Statement &row) {
        DataQRM_Source_DevInfo info;
        // trans_type has no column here, so it is this clearing that makes it 0 in the rows read
        // back.
        std::memset(&info, 0, sizeof info);
        readFullRow(row, info);
        out.push_back(info);
    };
}

// Looks at the first byte only, which is enough for a terminated string in one of the record's
// arrays.
bool emptyField(const char *field)
{
    return field[0] == '\0';
}

} // namespace

SourceTable::SourceTable()
    : m_table("dp_source"), m_extensionTable("dp_source_extension"), m_userSourceTable("dp_user_source"),
      m_inputTable("dp_input_id"), m_key("id")
{
}

// Runs a SELECT over the source table with `tail` appended as it is, so the tail starts with a
// blank and its placeholders are filled by `bind`. With `tableOrder` given, the rowid of each row
// is stored at the same index as its record in this call's results.
int SourceTable::readList(const char *function, std::vector<SourceInfo> &out, const std::string &tail, const Binder &bind,
                          std::vector<std::int64_t> *tableOrder)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), std::string("SELECT ") + (tableOrder ? "rowid AS table_order, " : "") +
                                 kSourceInfoColumns + " FROM " + quoted(m_table) + tail);
    if (!query.isPrepared()) {
        reportPrepareError(function, __LINE__, query);
        return 8;
    }
    // Calling an empty std::function would throw, so a tail without placeholders may come without
    // a binder.
    if (bind)
        bind(query);
    while (query.step() == SQLITE_ROW) {
        SourceInfo info;
        std::memset(&info, 0, sizeof info);
        readSourceInfo(query, info);
        out.push_back(info);
        // Pushed right after the record, so both vectors grow in step.
        if (tableOrder)
            tableOrder->push_back(query.int64Value("table_order"));
    }
    return 0;
}

// Reads sources by sort, then name, through the slice reader. A null `text` means no filter;
// otherwise the text is wrapped for LIKE, so "cam" becomes "%cam%" and matches anywhere in the
// name.
int SourceTable::readNamed(const char *function, const QString *text, const SliceKey &after, int limit,
                           std::vector<SourceInfo> &out, std::vector<SliceKey> *keys)
{
    // Declared before the query because the binder refers to it; it must stay alive until
    // readSlice has run.
    const QByteArray pattern = text ? '%' + text->toUtf8() + '%' : QByteArray();
    // Starts without condition or binder; the two are set together below, so that the number of
    // placeholders and of bound values agree.
    SliceQuery query{m_table, kSourceInfoColumns, std::string(), nullptr, {"sort", "name"},
                     [](const char *operation, const Statement &statement) {
                         reportPrepareError(operation, __LINE__, statement);
                         return 8;
                     }};
    if (text) {
        query.condition = "name LIKE ?";
        query.bind = [&pattern](Statement &statement) { statement.bindText(pattern.constData()); };
    }
    return readSlice(function, query, after, limit, [&out](const Statement &row) {
        SourceInfo info;
        std::memset(&info, 0, sizeof info);
        readSourceInfo(row, info);
        out.push_back(info);
    }, keys);
}

int SourceTable::getAll(std::vector<SourceInfo> &out)
{
    // The default key and the limit of -1 ask for the whole list from its start, and the null keys
    // say that no caller will continue from it.
    return readNamed(__PRETTY_FUNCTION__, nullptr, SliceKey(), -1, out, nullptr);
}

int SourceTable::getAll(std::vector<SourceInfo> &out, const QString &text)
{
    return readNamed(__PRETTY_FUNCTION__, &text, SliceKey(), -1, out, nullptr);
}

int SourceTable::getPage(const QString &text, const SliceKey &after, int limit, std::vector<SourceInfo> &out,
                         std::vector<SliceKey> &keys)
{
    // An empty text becomes a null pointer, which drops the condition. The pattern "%%" would not
    // be the same, since LIKE does not match a NULL name.
    return readNamed(__PRETTY_FUNCTION__, text.isEmpty() ? nullptr : &text, after, limit, out, &keys);
}

// With two rows of equal sort and name at rowids 9 and 4, a limit of 1 gives the one at 4 and puts
// 4 into tableOrder.
int SourceTable::getFirst(int limit, std::vector<SourceInfo> &out, std::vector<std::int64_t> &tableOrder)
{
    // rowid closes the order, as getAll's slices close it, so rows that tie are cut alike.
    return readList(__PRETTY_FUNCTION__, out, " ORDER BY sort ASC, name ASC, rowid LIMIT ?",
                    [limit](Statement &query) { query.bindInt(limit); }, &tableOrder);
}

int SourceTable::getAllEncoder(std::vector<SourceInfo> &out)
{
    // SQLite takes a negative LIMIT as no limit, so -1 lists every encoder.
    return getFirstEncoders(-1, out);
}

int SourceTable::getFirstEncoders(int limit, std::vector<SourceInfo> &out)
{
    // Stored order, not the sort and name order of the general lists.
    return readList(__PRETTY_FUNCTION__, out, " WHERE type = 1 ORDER BY rowid LIMIT ?",
                    [limit](Statement &query) { query.bindInt(limit); });
}

int SourceTable::getList(std::vector<SourceInfo> &out, int type, int limit)
{
    // The type is bound before the limit because that is the order of the placeholders in the
    // tail.
    return readList(__PRETTY_FUNCTION__, out, " WHERE type = ? ORDER BY rowid LIMIT ?", [&](Statement &query) {
        query.bindInt(type);
        query.bindInt(limit);
    });
}

// Reads the first row that `tail` selects. A failed prepare and a missing row both give 8, without
// a report, and `bind` is called unchecked, so it must not be empty.
int SourceTable::readOne(const std::string &tail, const Binder &bind, SourceInfo &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), std::string("SELECT ") + kSourceInfoColumns + " FROM " + quoted(m_table) + tail);
    if (!query.isPrepared())
        return 8;
    bind(query);
    if (query.step() != SQLITE_ROW)
        return 8;
    // Done only after a row was found, so the caller's record survives a lookup that fails.
    std::memset(&out, 0, sizeof out);
    readSourceInfo(query, out);
    return 0;
}

int SourceTable::getOne(const char *id, SourceInfo &out)
{
    return readOne(" WHERE " + m_key + " = ? LIMIT 1", [&](Statement &query) { query.bindText(id); }, out);
}

int SourceTable::getOneByDevId(int devId, SourceInfo &out)
{
    // Several rows may share a dev_id; the rowid order makes the earliest one in the table the
    // answer each time.
    return readOne(" WHERE dev_id = ? ORDER BY rowid LIMIT 1", [&](Statement &query) { query.bindInt(devId); }, out);
}

int SourceTable::getOneByName(const char *name, SourceInfo &out)
{
    // Names may repeat as well: of two rows with the same name and sorts 5 and 3, the one with 3
    // is returned, and equal sorts fall back to rowid.
    return readOne(" WHERE name = ? ORDER BY sort ASC, rowid LIMIT 1", [&](Statement &query) { query.bindText(name); },
                   out);
}

int SourceTable::getAll(std::vector<DataQRM_Source_DevInfo> &out, int userId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The IN subquery lists a source once, however many grants of it the user has. Unlike the
    // group reader, this one returns 0 for an empty result too.
    Statement query(op.db(), std::string("SELECT ") + kFullRowColumns + " FROM " + quoted(m_table) + " WHERE " + m_key +
                                 " IN (SELECT source_id FROM " + quoted(m_userSourceTable) +
                                 " WHERE user_id = ?) ORDER BY sort ASC, name ASC");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(userId);
    while (query.step() == SQLITE_ROW) {
        DataQRM_Source_DevInfo row;
        std::memset(&row, 0, sizeof row);
        readFullRow(query, row);
        out.push_back(row);
    }
    return 0;
}

int SourceTable::getGrantedSlice(int userId, const int *groupId, const QString &text, const SliceKey &after, int limit,
                                 std::vector<DataQRM_Source_DevInfo> &out, std::vector<SliceKey> &keys)
{
    // Built in both cases but bound only when there is no group. It has to outlive the read below,
    // as the binder captures it by reference.
    const std::string pattern = likeContaining(text.toStdString());
    // The condition and the binder test groupId alike, and must keep doing so: each condition has
    // one placeholder, an integer for the group and a text for the name.
    SliceQuery query{m_table, kFullRowColumns,
                     groupId ? "group_id = ?" : "name LIKE ? ESCAPE '\\'",
                     [&](Statement &statement) {
                         if (groupId)
                             statement.bindInt(*groupId);
                         else
                             statement.bindText(pattern);
                     },
                     {"sort", "name"},
                     [](const char *operation, const Statement &statement) {
                         reportPrepareError(operation, __LINE__, statement);
                         return 8;
                     }};
    // Names the grant table, its column holding the source id, the matching key of the source
    // table and the user.
    const GrantFilter grants{m_userSourceTable, "source_id", m_key, userId};
    return readGrantedSlice(__PRETTY_FUNCTION__, query, grants, after, limit, fullRowsInto(out), &keys);
}

int SourceTable::getGrantedFirst(int userId, int limit, std::vector<DataQRM_Source_DevInfo> &out)
{
    // No condition and therefore an empty binder; the grant filter alone decides which rows come
    // back.
    const SliceQuery query{m_table, kFullRowColumns, "", {}, {"sort", "name"},
                           [](const char *operation, const Statement &statement) {
                               reportPrepareError(operation, __LINE__, statement);
                               return 8;
                           }};
    const GrantFilter grants{m_userSourceTable, "source_id", m_key, userId};
    // The reader is given somewhere to put the keys, but this method returns a single cut, so they
    // are dropped.
    std::vector<SliceKey> keys;
    return readGrantedSlice(__PRETTY_FUNCTION__, query, grants, SliceKey(), limit, fullRowsInto(out), &keys);
}

bool SourceTable::grantedMoreThan(int userId, int limit)
{
    // Asks the grant table alone, so a grant whose source row is gone still counts.
    return moreRowsThan(__PRETTY_FUNCTION__,
                        "SELECT 1 FROM " + quoted(m_userSourceTable) + " WHERE user_id = ?",
                        [userId](Statement &statement) { statement.bindInt(userId); }, limit);
}

// Stores the source if its id is new, then grants it to the user. A source that is already known
// keeps its stored row unchanged and only gains the grant; 2 tells the caller that the user
// already had it.
int SourceTable::add(const DataQRM_Source_DevInfo *row, int userId)
{
    // Types from 19 up are refused, so a polling source, type 92, cannot be added this way.
    // encode_type may be 0 to 5.
    if (!row || emptyField(row->id) || emptyField(row->name) || row->type >= 19 || emptyField(row->media_url) ||
        row->encode_type >= 6) {
        DB_REPORT("DataQRM_Source_DevInfo param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The value 2 is the answer taken as "exists". The check uses this operation's connection,
    // ahead of any write, so refusing the user leaves nothing to undo.
    if (UserTable().userIsExsit(op.db(), userId) != 2) {
        DB_REPORT("cann't insert the source , because the user is not exist\n");
        return 4;
    }

    Statement known(op.db(), "SELECT " + m_key + " FROM " + quoted(m_table) + " WHERE " + m_key + " = ? LIMIT 1");
    known.bindText(row->id, sizeof row->id);
    if (!rowExists(known, __PRETTY_FUNCTION__, __LINE__)) {
        Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                      " (id, dev_id, name, type, ip, port, m_multicast_ip, m_multicast_port, s_multicast_ip,"
                                      " s_multicast_port, media_url, sub_media_url, width, height, sub_width, sub_height,"
                                      " encode_type, fps, b_bframe, ref_frame, b_audio, audio_type, audio_width, audio_mode,"
                                      " audio_sample_rate, audio_frame_cnt, gen_time, group_id, sort, b_server, server_ip)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                      " ?, ?, ?, ?, ?)");
        // The chain follows the column list by position; inserting a column means adding its name,
        // its placeholder and its bind at the same place. gen_time is the one value not taken from
        // the record.
        insert.bindText(row->id, sizeof row->id)
            .bindInt(row->dev_id)
            .bindText(row->name, sizeof row->name)
            .bindInt(row->type)
            .bindText(row->ip, sizeof row->ip)
            .bindInt(row->port)
            .bindText(row->m_multicast_ip, sizeof row->m_multicast_ip)
            .bindInt(row->m_multicast_port)
            .bindText(row->s_multicast_ip, sizeof row->s_multicast_ip)
            .bindInt(row->s_multicast_port)
            .bindText(row->media_url, sizeof row->media_url)
            .bindText(row->sub_media_url, sizeof row->sub_media_url)
            .bindInt(row->width)
            .bindInt(row->height)
            .bindInt(row->sub_width)
            .bindInt(row->sub_height)
            .bindInt(row->encode_type)
            .bindInt(row->fps)
            .bindInt(row->b_bframe)
            .bindInt(row->ref_frame)
            .bindInt(row->b_audio)
            .bindInt(row->audio_type)
            .bindInt(row->audio_width)
            .bindInt(row->audio_mode)
            .bindInt(row->audio_sample_rate)
            .bindInt(row->audio_frame_cnt)
            .bindText(currentTimeText())
            .bindInt(row->group_id)
            .bindInt64(row->sort)
            .bindInt(row->b_server)
            .bindText(row->server_ip, sizeof row->server_ip);
        if (insert.run() != SQLITE_OK) {
            DB_REPORT("%s \n", insert.sql());
            DB_REPORT("insert source table error: %s !\n", insert.errorMessage());
            // Never grant a source that was not stored.
            op.rollback();
            return 4;
        }
    }

    // Keeps repeated adds of the same source from piling up grant rows for one user.
    Statement granted(op.db(), "SELECT source_id FROM " + quoted(m_userSourceTable) + " WHERE user_id = ? AND source_id = ? LIMIT 1");
    granted.bindInt(userId).bindText(row->id, sizeof row->id);
    if (rowExists(granted, __PRETTY_FUNCTION__, __LINE__)) {
        // The source row may have been inserted above: 2 only once it is stored.
        const int stored = DB_FINISH(op, 4);
        return stored != 0 ? stored : 2;
    }

    // source_name is the name in the given record, which for an already known source may differ
    // from the name in its stored row.
    Statement grant(op.db(), "INSERT INTO " + quoted(m_userSourceTable) +
                                 " (user_id, source_id, source_name, trans_type) VALUES (?, ?, ?, ?)");
    grant.bindInt(userId).bindText(row->id, sizeof row->id).bindText(row->name, sizeof row->name).bindInt(row->trans_type);
    if (grant.run() != SQLITE_OK) {
        DB_REPORT("%s \n", grant.sql());
        DB_REPORT("insert user_source table error: %s !\n", grant.errorMessage());
        return 4;
    }
    return DB_FINISH(op, 4);
}

// Removes a source with its input row, its grants and its extension row, one statement per table.
int SourceTable::del(const char *id)
{
    if (!id) {
        DB_REPORT("devID param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The order counts: the first delete finds the address through the source row, so it has to
    // run before the second removes that row. Each statement has exactly one placeholder, the
    // source id.
    const std::string statements[] = {
        "DELETE FROM " + quoted(m_inputTable) + " WHERE ip IN (SELECT ip FROM " + quoted(m_table) + " WHERE " + m_key + " = ?)",
        "DELETE FROM " + quoted(m_table) + " WHERE " + m_key + " = ?",
        "DELETE FROM " + quoted(m_userSourceTable) + " WHERE source_id = ?",
        "DELETE FROM " + quoted(m_extensionTable) + " WHERE " + m_key + " = ?",
    };
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < sizeof statements / sizeof statements[0]; ++i) {
        Statement remove(op.db(), statements[i]);
        rc = remove.bindText(id).run();
        if (rc == SQLITE_OK)
            continue;
        // A failure in one of the dependent tables is logged and the loop carries on with the next
        // table.
        DB_REPORT("delete source by id (%s) error: %s !\n", id, remove.errorMessage());
        // Index 1 is the delete of the source row itself; reordering the array means changing this
        // test too.
        if (i == 1) {
            // The source row stays: keep its grants and input row with it.
            op.rollback();
            return 5;
        }
    }
    const int stored = DB_FINISH(op, 5);
    if (stored != 0)
        return stored;
    return rc == SQLITE_OK ? 0 : 5;
}

std::int64_t SourceTable::getMaxSort()
{
    DbOperation op;
    if (!op.isOpen())
        return -1;
    // MAX without grouping yields one row even for an empty table, so the 0 below stands for a
    // query that failed. No database is told apart by -1.
    Statement query(op.db(), "SELECT MAX(sort) AS max_sort FROM " + quoted(m_table));
    if (query.step() != SQLITE_ROW)
        return 0;
    return query.int64Value("max_sort");
}

// Runs an UPDATE on the row of one id. `bind` supplies the values of `assignments` and then the id
// as the last one, since the WHERE placeholder comes at the end.
int SourceTable::updateById(const char *function, const std::string &assignments, const Binder &bind)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE " + m_key + " = ?");
    bind(update);
    // An id that matches no row is not an error to SQLite, so that case goes on to finish like a
    // successful update.
    if (update.run() != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s\n", update.sql());
        return 6;
    }
    return op.finish(6, function, __LINE__);
}

int SourceTable::updateSort(const char *id, std::int64_t sort)
{
    if (!id) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    // First the new sort, then the id, as updateById expects.
    return updateById(__PRETTY_FUNCTION__, "sort = ?", [&](Statement &update) { update.bindInt64(sort).bindText(id); });
}

int SourceTable::updateSourceName(const char *id, const char *name)
{
    if (!id || !name) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return updateById(__PRETTY_FUNCTION__, "name = ?", [&](Statement &update) { update.bindText(name).bindText(id); });
}

// Applies the assignments to every source row with the address, which may be several. Here `bind`
// supplies only the assigned values; the address is bound afterwards, unlike in updateById, where
// the caller binds the key.
int SourceTable::updateByIp(const char *function, const char *ip, const std::string &assignments, const Binder &bind)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Looks for the address first, so that an unknown one ends with 0 before any write is tried.
    Statement check(op.db(), "SELECT ip FROM " + quoted(m_table) + " WHERE ip = ? LIMIT 1");
    check.bindText(ip);
    const int found = check.step();
    if (found != SQLITE_ROW) {
        // SQLITE_DONE means the query ran and found nothing. Other codes are failures and go back
        // to the caller as SQLite's own number.
        if (found == SQLITE_DONE)
            return 0;
        report(function, __LINE__, "%s \n", check.sql());
        report(function, __LINE__, "error: %s ,  error ret : %d, \n", check.errorMessage(), found);
        return found;
    }
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE ip = ?");
    bind(update);
    // For "name = ?" the name has taken the first placeholder and the address takes the second, so
    // this line must stay after bind.
    update.bindText(ip);
    if (update.run() != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s\n", update.sql());
        return 6;
    }
    return op.finish(6, function, __LINE__);
}

int SourceTable::updateSourceNameByIP(const char *ip, const char *name)
{
    if (!ip || !name) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return updateByIp(__PRETTY_FUNCTION__, ip, "name = ?", [&](Statement &update) { update.bindText(name); });
}

int SourceTable::updateSourceEncByIP(const char *ip, int width, int height, int fps, int subWidth, int subHeight)
{
    // One zero among the five refuses the whole update, so a partly known format does not
    // overwrite a stored size.
    if (!ip || width == 0 || height == 0 || fps == 0 || subWidth == 0 || subHeight == 0) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return updateByIp(__PRETTY_FUNCTION__, ip, "width = ?, height = ?, fps = ?, sub_width = ?, sub_height = ?",
                      [&](Statement &update) {
                          update.bindInt(width).bindInt(height).bindInt(fps).bindInt(subWidth).bindInt(subHeight);
                      });
}

int SourceTable::updateSourceEncMainByIP(const char *ip, int width, int height, int fps)
{
    // Leaves the sub stream's columns as they are, for callers that know only the main stream's
    // format.
    if (!ip || width == 0 || height == 0 || fps == 0) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return updateByIp(__PRETTY_FUNCTION__, ip, "width = ?, height = ?, fps = ?",
                      [&](Statement &update) { update.bindInt(width).bindInt(height).bindInt(fps); });
}

std::uint64_t SourceTable::writeSerial() const
{
    // Asks about the source table only; the grant, input and extension tables are not named in the
    // call.
    return tableWriteSerial(m_table);
}

} // namespace SQLiteDB
