/*
 * Reads and updates the dp_wall_audiostate row of one wall. The four public updates differ only in
 * their SET text and in the lambda that binds its values; updateRow does the rest, from the null
 * check to finishing the operation. Nothing here inserts a row, so a wall without one gets 6 from
 * an update and 8 from getOne.
 */
#include "db/wallaudiostatetable.h"

#include "db/dboperation.h"
#include "db/windowrows.h"

#include <sqlite3.h>

namespace SQLiteDB {

WallAudioStateTable::WallAudioStateTable() : m_table("dp_wall_audiostate"), m_key("wall_id")
{
}

int WallAudioStateTable::getOne(int wallId, AudioStateInfo &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT " + m_key + ", " + kAudioStateColumns + " FROM " + quoted(m_table) + " WHERE " +
                                 m_key + " = ? ORDER BY rowid LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(wallId);
    if (query.step() != SQLITE_ROW)
        return 8;
    out.wall_id = query.intValue(m_key.c_str());
    readAudioStateInfo(query, out);
    out.wall_type = 1;
    return 0;
}

int WallAudioStateTable::updateRow(const char *function, const AudioStateInfo *audio, const std::string &assignments,
                                   const Binder &bind)
{
    // This check must stay ahead of bind: the callers' lambdas dereference audio without testing
    // it.
    if (!audio) {
        report(function, __LINE__, "param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // In SQLite an UPDATE that matches no row still succeeds, so the missing row has to be asked
    // for separately to give 6.
    if (!checkAudioStateExist(op.db(), audio->wall_id))
        return 6;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE " + m_key + " = ?");
    // The SET values are bound before the wall id because the placeholders are numbered from left
    // to right: in updateMute, mute is parameter 1 and wall_id is 2. A new assignments text needs
    // exactly as many question marks as its lambda binds.
    bind(update);
    const int rc = update.bindInt(audio->wall_id).run();
    if (rc != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s, error: %s ,  error ret : %d, \n", update.sql(), update.errorMessage(), rc);
        return 6;
    }
    return op.finish(6, function, __LINE__);
}

int WallAudioStateTable::updateMute(const AudioStateInfo *audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, "mute = ?", [&](Statement &update) { update.bindInt(audio->mute); });
}

int WallAudioStateTable::updateVolume(const AudioStateInfo *audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, "volume = ?", [&](Statement &update) { update.bindInt(audio->volume); });
}

int WallAudioStateTable::updateStatus(const AudioStateInfo *audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, kAudioStatusAssignments,
                     [&](Statement &update) { bindAudioStatus(update, *audio); });
}

int WallAudioStateTable::updateOne(const AudioStateInfo *audio)
{
    return updateRow(__PRETTY_FUNCTION__, audio, kAudioStateAssignments,
                     [&](Statement &update) { bindAudioStateValues(update, *audio); });
}

bool WallAudioStateTable::checkAudioStateExist(sqlite3 *db, int wallId)
{
    if (!db)
        return false;
    Statement query(db, "SELECT " + m_key + " FROM " + quoted(m_table) + " WHERE " + m_key + " = ? LIMIT 1");
    query.bindInt(wallId);
    return rowExists(query, __PRETTY_FUNCTION__, __LINE__);
}

} // namespace SQLiteDB
