#pragma once

#include <cstdint>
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

private:
    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
