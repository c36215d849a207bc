/*
 * Reads, replaces and deletes the captions of matrix outputs by handing this table's name to the
 * shared OSD row functions. Each method opens its own DbOperation and answers 1 without a
 * database.
 */
#include "db/matrixoutputosdtable.h"

#include "db/dboperation.h"
#include "db/osdrows.h"

namespace SQLiteDB {

MatrixOutputOsdTable::MatrixOutputOsdTable() : m_table("dp_matrix_output_osd"), m_key("id")
{
}

int MatrixOutputOsdTable::getList(int matrixId, std::vector<OSDInfo> *list, const char *ip)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return readOsdList(op, m_table, matrixId, ip, true, list, __PRETTY_FUNCTION__, __LINE__);
}

int MatrixOutputOsdTable::insertOne(const OSDInfo *osd)
{
    // Checked before the database is opened, since the record is dereferenced for replaceOsd
    // below.
    if (!osd) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return replaceOsd(op, m_table, *osd, true, __PRETTY_FUNCTION__, __LINE__);
}

int MatrixOutputOsdTable::deleteOne(int id, int matrixId, const char *ip)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return deleteOsd(op, m_table, id, matrixId, ip, true, __PRETTY_FUNCTION__, __LINE__);
}

} // namespace SQLiteDB
