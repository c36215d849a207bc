#pragma once

#include "db/sourceinfo.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SQLiteDB {

class Statement;
struct SliceKey;

// The dp_source columns that every SourceInfo reader selects, and the reader of one
// such row (the record must be cleared first).
extern const char *const kSourceInfoColumns;
void readSourceInfo(const Statement &row, SourceInfo &out);

// Every video source an operator can open: dp_source, granted to users in
// dp_user_source.
class SourceTable
{
public:
    SourceTable();

    // List readers append one SourceInfo per row: 0 (also for no row), 8 not prepared, 1.
    // Ordered by sort, then name.
    int getAll(std::vector<SourceInfo> &out);
    // Sources whose name contains text; "%" and "_" inside it act as LIKE wildcards.
    int getAll(std::vector<SourceInfo> &out, const QString &text);
    // The rows of getAll(out, text) (all when text is empty) one page at a time: at most
    // `limit` of them after `after`, appended with their keys (see PagedRows).
    int getPage(const QString &text, const SliceKey &after, int limit, std::vector<SourceInfo> &out,
                std::vector<SliceKey> &keys);
    // The first `limit` rows of getAll(out), and for each its place in table order (rowid):
    // one read for a caller that also needs the encoders in table order.
    int getFirst(int limit, std::vector<SourceInfo> &out, std::vector<std::int64_t> &tableOrder);
    // Encoder channels (type 1), in table order; the first `limit` of them.
    int getAllEncoder(std::vector<SourceInfo> &out);
    int getFirstEncoders(int limit, std::vector<SourceInfo> &out);
    // The first `limit` sources of one type, in table order.
    int getList(std::vector<SourceInfo> &out, int type, int limit);
    // 0 and out cleared, then filled; 8 not found (out untouched); 1.
    int getOne(const char *id, SourceInfo &out);
    int getOneByDevId(int devId, SourceInfo &out);
    // The first source of that name in list order (sort, then name).
    int getOneByName(const char *name, SourceInfo &out);

    // Full rows of the sources granted to the user, ordered by sort, then name.
    int getAll(std::vector<DataQRM_Source_DevInfo> &out, int userId);
    // The first `limit` of those rows, appended: 0; 8 not prepared; 1 no database.
    int getGrantedFirst(int userId, int limit, std::vector<DataQRM_Source_DevInfo> &out);
    // The same rows one slice at a time: at most `limit` after `after`, appended with their
    // keys; only those of one group, or (groupId null) those whose name holds `text` as it
    // is written, in any ASCII case. 0; 8 not prepared; 1.
    int getGrantedSlice(int userId, const int *groupId, const QString &text, const SliceKey &after, int limit,
                        std::vector<DataQRM_Source_DevInfo> &out, std::vector<SliceKey> &keys);
    // Whether the user holds more than `limit` grants of sources, counted without reading
    // more of them (one row read): a grant of a source that is gone counts too.
    bool grantedMoreThan(int userId, int limit);

    // Adds the source when its id is new and grants it to the user: 0; 2 the grant
    // exists; 4 the user is missing or an insert failed; 7 invalid record; 1.
    int add(const DataQRM_Source_DevInfo *row, int userId);
    // Deletes the source with its input-node row, grants and display offsets: 0; 5; 7; 1.
    int del(const char *id);
    // The largest sort; 0 for an empty table or a failed query; -1 no database.
    std::int64_t getMaxSort();
    int updateSort(const char *id, std::int64_t sort);
    int updateSourceName(const char *id, const char *name);
    // The ByIP writers change every source of that ip, and return 0 when there is none.
    int updateSourceNameByIP(const char *ip, const char *name);
    int updateSourceEncByIP(const char *ip, int width, int height, int fps, int subWidth, int subHeight);
    int updateSourceEncMainByIP(const char *ip, int width, int height, int fps);
    // Equal before and after only when no statement of this process wrote the sources in
    // between (see tableWriteSerial).
    std::uint64_t writeSerial() const;

private:
    using Binder = std::function<void(Statement &)>;
    // With tableOrder, each row's rowid is appended to it as well.
    // The rows whose name contains *text (all without a text), by sort, then name.
    int readNamed(const char *function, const QString *text, const SliceKey &after, int limit,
                  std::vector<SourceInfo> &out, std::vector<SliceKey> *keys);
    int readList(const char *function, std::vector<SourceInfo> &out, const std::string &tail, const Binder &bind,
                 std::vector<std::int64_t> *tableOrder = nullptr);
    int readOne(const std::string &tail, const Binder &bind, SourceInfo &out);
    int updateById(const char *function, const std::string &assignments, const Binder &bind);
    int updateByIp(const char *function, const char *ip, const std::string &assignments, const Binder &bind);

    std::string m_table;
    std::string m_extensionTable;
    std::string m_userSourceTable;
    std::string m_inputTable;
    std::string m_key;
};

} // namespace SQLiteDB
