#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

// One matrix: a named group of decoder outputs controlled one output at a time.
struct MatrixInfo
{
    std::int32_t id; // the wall_id of every dp_matrix_* table
    char name[64];
    std::int32_t sort;
    std::int32_t row; // output cells per page of the matrix view
    std::int32_t col;
    std::int32_t place_id;
    std::int32_t audio_mode;
    std::int32_t protocol; // stored by insertOne; the readers leave it alone
};

namespace SQLiteDB {

// dp_matrix and the life of a matrix: stored with the administrator's grant, deleted with
// every row keyed on it.
class MatrixTable
{
public:
    MatrixTable();

    // Every matrix in stored order, protocol left zero: 0 at least one; 8 none or not
    // prepared; 1 no database. Rows are appended. A table of more than kMaxCanvasRows
    // matrices gives its first ones, with one log line.
    int getAll(std::vector<MatrixInfo> &out);
    // The same: every matrix, whatever the place and the user.
    int getList(int placeId, std::vector<MatrixInfo> &out, int userId);
    // Reads the matrix's fields but protocol into out (protocol keeps the caller's value):
    // 0; 8 not found (out untouched) or not prepared; 1.
    int getOne(int id, MatrixInfo &out);

    // Stores the matrix, replacing one with the same id, granted to "admin" alone. Returns
    // the SQLite code of the grant insert, or of the matrix insert when there is no
    // "admin"; when the matrix row cannot be stored nothing changes and that insert's code
    // is returned; 4 the transaction could not be committed; 1.
    int insertOne(const MatrixInfo &matrix);
    // Deletes the matrix and every row keyed on it, its hidden flag too: 0 (also for an
    // unknown id); 5 the matrix row could not be deleted (nothing changes); 1.
    int deleteOne(int id);
    // Sets the rows and columns per page: 0; 4 the update failed; 1.
    int updateDiv(int id, int row, int col);

    // On the caller's open connection: whether the matrix exists (false for a null one).
    bool checkMatrixExist(sqlite3 *db, int id);

private:
    int readList(const char *function, std::vector<MatrixInfo> &out);

    std::string m_table;
    std::string m_sceneTable;
    std::string m_sceneWindowTable;
    std::string m_sceneAudioStateTable;
    std::string m_hideWindowTable;
    std::string m_hideAudioStateTable;
    std::string m_windowTable;
    std::string m_outputTable;
    std::string m_outputGridTable;
    std::string m_userMatrixTable;
    std::string m_audioStateTable;
    std::string m_planTable;
    std::string m_planSceneTable;
    std::string m_outputOsdTable;
    std::string m_layoutWindowTable;
    std::string m_layoutAudioStateTable;
    std::string m_key;
    std::string m_adminName;
};

} // namespace SQLiteDB
