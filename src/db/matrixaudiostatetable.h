#pragma once

#include "db/windowinfo.h"

#include <functional>
#include <string>

struct sqlite3;

namespace SQLiteDB {

class Statement;

// The audio state of each matrix output, one dp_matrix_audiostate row per (matrix id,
// address), created when the output is bound and removed when it is unbound.
class MatrixAudioStateTable
{
public:
    MatrixAudioStateTable();

    // Reads the output's first row into out and sets wall_type 0; scene_id and source_type
    // keep the caller's values. 0; 8 no row (out untouched) or not prepared; 1.
    int getOne(int matrixId, const std::string &ip, AudioStateInfo &out);

    // Set part of the row (record's wall_id, ip); none inserts a row. 0; 6 no row (not
    // reported) or the update failed; 1 no database.
    int updateMute(const AudioStateInfo &audio);
    int updateVolume(const AudioStateInfo &audio);
    // The window and source heard and whether audio is on; volume, mute and delay stay.
    int updateStatus(const AudioStateInfo &audio);
    // Everything but the key.
    int updateOne(const AudioStateInfo &audio);

    // On the caller's open connection: whether the output has a row (false for a null one).
    bool checkAudioStateExist(sqlite3 *db, int matrixId, const std::string &ip);

private:
    using Binder = std::function<void(Statement &)>;
    int updateRow(const char *function, const AudioStateInfo &audio, const std::string &assignments, const Binder &bind);

    std::string m_table;
    std::string m_sceneTable;
    std::string m_key;
};

} // namespace SQLiteDB
