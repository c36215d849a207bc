#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

// One group of the source tree (dp_sourcegroup).
struct SourceGroupData
{
    std::int32_t id;
    std::string name;
    std::int32_t sort;
    std::int32_t parent_id; // id of the parent group; 0 at the top of the tree
};

namespace SQLiteDB {

class Statement;
struct SliceKey;

// The groups under which the source tree shows sources, granted to users in
// dp_user_sourcegroup. Nothing here writes them: they arrive with the database file.
class SourceGroupTable
{
public:
    SourceGroupTable();

    // Appends the groups granted to the user, ordered by parent_id (equal parents in
    // table order), so the caller can build the tree from parent 0 down: 0 at least one;
    // 8 none or not prepared; 1 no database.
    int getAll(std::vector<SourceGroupData> &out, int userId);
    // The same on a connection the caller holds open (inside its transaction); 1 for a
    // null connection.
    int getAll(sqlite3 *db, std::vector<SourceGroupData> &out, int userId);

    // The granted groups one slice at a time, in table order: at most `limit` after
    // `after`, appended with their keys; those whose parent is *parentId (a group naming
    // itself as its parent left out), or (parentId null) those whose name holds `text` as
    // it is written, in any ASCII case. 0; 8 not prepared; 1.
    int getGrantedSlice(int userId, const int *parentId, const std::string &text, const SliceKey &after, int limit,
                        std::vector<SourceGroupData> &out, std::vector<SliceKey> &keys);
    // The group `id` when it is granted to the user: 0; 8 not granted or no such group; 1.
    int getGranted(int userId, int id, SourceGroupData &out);
    // Whether the user holds more than `limit` grants of groups (one row read; a grant of
    // a group that is gone counts too).
    bool grantedMoreThan(int userId, int limit);

private:
    int readGranted(const char *function, const std::string &condition, const std::function<void(Statement &)> &bind,
                    int userId, const SliceKey &after, int limit, std::vector<SourceGroupData> &out,
                    std::vector<SliceKey> *keys);

    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
