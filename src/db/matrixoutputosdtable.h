#pragma once

#include "db/osdinfo.h"

#include <string>
#include <vector>

namespace SQLiteDB {

// The captions of the matrix outputs: wall_id holds the matrix id and ip the output's
// address, so a caption is keyed on (id, wall_id, ip).
class MatrixOutputOsdTable
{
public:
    MatrixOutputOsdTable();
    // Appends the captions of one output in table order, ip included: 0 at least one;
    // 8 none or the query failed; 1 without database.
    int getList(int matrixId, std::vector<OSDInfo> *list, const char *ip);
    // Replaces the caption (id, wall_id, ip) by the record. Returns the insert's SQLite
    // code; a failed insert leaves the old caption in place. 7 for a null record.
    int insertOne(const OSDInfo *osd);
    // 0, or 5 when the delete failed; 1 without database.
    int deleteOne(int id, int matrixId, const char *ip);

private:
    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
