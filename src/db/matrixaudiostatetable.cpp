/*
 * Reads and updates the audio row of one matrix output, found by matrix id and address. The four
 * update methods differ only in the assignment text and the binder they hand to updateRow, which
 * opens the database, checks that the row exists, runs the UPDATE and finishes the operation.
 * Nothing here inserts a row, so an output must have been given one before its audio can be
 * changed.
 */
#include "db/matrixaudiostatetable.h"

#include "db/dboperation.h"
#include "db/windowrows.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

MatrixAudioStateTable::MatrixAudioStateTable()
    : m_table("dp_matrix_audiostate"), m_sceneTable("dp_matrix_scene_audiostate"), m_key("wall_id")
{
}

int MatrixAudioStateTable::getOne(int matrixId, const std::string &ip, AudioStateInfo &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT " + m_key + ", " + kAudioStateColumns + " FROM " + quoted(m_table) + " WHERE " +
                                 m_key + " = ? AND ip = ? ORDER BY rowid LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(matrixId).bindText(ip);
    if (query.step() != SQLITE_ROW)
        return 8;
    out.wall_id = query.intValue(m_key.c_str());
    readAudioStateInfo(query, out);
    out.wall_type = 0;
    return 0;
}

int MatrixAudioStateTable::updateRow(const char *function, const AudioStateInfo &audio, const std::string &assignments,
                                     const Binder &bind)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Cut at the first zero byte or one short of the array's size, so an ip that fills its array
    // without a terminator still gives a bounded string.
    const std::string ip(audio.ip, strnlen(audio.ip, sizeof audio.ip - 1));
    // An UPDATE that matches no row is a success to SQLite; the lookup is what lets an unknown
    // output answer 6.
    if (!checkAudioStateExist(op.db(), audio.wall_id, ip))
        return 6;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE " + m_key + " = ? AND ip = ?");
    // Values are bound in the order of their placeholders, so bind must fill exactly those of the
    // assignments before the keys follow: for updateMute, 1 is the mute value, 2 the matrix id, 3
    // the address.
    bind(update);
    const int rc = update.bindInt(audio.wall_id).bindText(ip).run();
    if (rc != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s, error: %s ,  error ret : %d, \n", update.sql(), update.errorMessage(), rc);
        return 6;
    }
    return op.finish(6, function, __LINE__);
}

int MatrixAudioStateTable::updateMute(const AudioStateInfo &audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, "mute = ?", [&](Statement &update) { update.bindInt(audio.mute); });
}

int MatrixAudioStateTable::updateVolume(const AudioStateInfo &audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, "volume = ?", [&](Statement &update) { update.bindInt(audio.volume); });
}

int MatrixAudioStateTable::updateStatus(const AudioStateInfo &audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, kAudioStatusAssignments,
                     [&](Statement &update) { bindAudioStatus(update, audio); });
}

int MatrixAudioStateTable::updateOne(const AudioStateInfo &audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, kAudioStateAssignments,
                     [&](Statement &update) { bindAudioStateValues(update, audio); });
}

bool MatrixAudioStateTable::checkAudioStateExist(sqlite3 *db, int matrixId, const std::string &ip)
{
    if (!db)
        return false;
    Statement query(db, "SELECT " + m_key + " FROM " + quoted(m_table) + " WHERE " + m_key + " = ? AND ip = ? LIMIT 1");
    query.bindInt(matrixId).bindText(ip);
    return rowExists(query, __PRETTY_FUNCTION__, __LINE__);
}

} // namespace SQLiteDB
