#pragma once

#include "db/osdinfo.h"

#include <string>
#include <vector>

namespace SQLiteDB {

// The subtitles of the walls, one row per (id, wall_id).
class WallOsdTable
{
public:
    WallOsdTable();
    // Appends the wall's subtitles in table order (ip stays empty): 0 at least one;
    // 8 none or the query failed; 1 without database.
    int getList(int wallId, std::vector<OSDInfo> *list);
    // The first `limit` of those: 0; 8 the query failed; 1 without database.
    int getFirst(int wallId, int limit, std::vector<OSDInfo> *list);
    // Replaces the subtitle (id, wall_id) by the record. Returns the insert's SQLite
    // code; a failed insert leaves the old subtitle in place. 7 for a null record.
    int insertOne(const OSDInfo *osd);
    // 0, or 5 when the delete failed; 1 without database.
    int deleteOne(int id, int wallId);

private:
    std::string m_table;
};

} // namespace SQLiteDB
