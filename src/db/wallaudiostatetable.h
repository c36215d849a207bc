#pragma once

#include "db/windowinfo.h"

#include <functional>
#include <string>

struct sqlite3;

namespace SQLiteDB {

class Statement;

// The audio state of each wall, one dp_wall_audiostate row per wall (created with the wall).
class WallAudioStateTable
{
public:
    WallAudioStateTable();

    // Reads the wall's first row into out and sets wall_type 1; scene_id and source_type
    // keep the caller's values. 0; 8 no row (out untouched) or not prepared; 1.
    int getOne(int wallId, AudioStateInfo &out);

    // Set part of the row of the record's wall; none of them changes ip. 0; 6 no row (not
    // reported) or the update failed; 7 null record; 1 no database.
    int updateMute(const AudioStateInfo *audio);
    int updateVolume(const AudioStateInfo *audio);
    // The source heard and whether audio is on; volume, mute and delay stay.
    int updateStatus(const AudioStateInfo *audio);
    // Everything but ip.
    int updateOne(const AudioStateInfo *audio);

    // On the caller's open connection: whether the wall has a row (false for a null one).
    bool checkAudioStateExist(sqlite3 *db, int wallId);

private:
    using Binder = std::function<void(Statement &)>;
    int updateRow(const char *function, const AudioStateInfo *audio, const std::string &assignments, const Binder &bind);

    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
