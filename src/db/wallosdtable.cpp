/*
 * Reads and writes the subtitles of the walls by handing the table name to the shared row
 * functions of osdrows. All methods but getFirst open their own DbOperation and return 1 when it
 * is not open; getFirst passes no connection on.
 */
#include "db/wallosdtable.h"

#include "db/dboperation.h"
#include "db/osdrows.h"

namespace SQLiteDB {

WallOsdTable::WallOsdTable() : m_table("dp_wall_osd")
{
}

int WallOsdTable::getList(int wallId, std::vector<OSDInfo> *list)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return readOsdList(op, m_table, wallId, nullptr, false, list, __PRETTY_FUNCTION__, __LINE__);
}

int WallOsdTable::getFirst(int wallId, int limit, std::vector<OSDInfo> *list)
{
    return readOsdSlice(m_table, wallId, limit, list, __PRETTY_FUNCTION__);
}

int WallOsdTable::insertOne(const OSDInfo *osd)
{
    // The check comes before the database is opened, so a null record gives 7 even when there is
    // no database.
    if (!osd) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return replaceOsd(op, m_table, *osd, false, __PRETTY_FUNCTION__, __LINE__);
}

int WallOsdTable::deleteOne(int id, int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return deleteOsd(op, m_table, id, wallId, nullptr, false, __PRETTY_FUNCTION__, __LINE__);
}

} // namespace SQLiteDB
