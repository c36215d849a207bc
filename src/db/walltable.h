#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

// One video wall: its cell grid, split grid, audio mode and background picture.
struct WallData
{
    std::int32_t id; // the wall_id of every table that hangs on the wall
    char name[256];
    std::int32_t sort; // position in wall lists
    std::int32_t screen_type;
    std::int32_t layout_split_mode;
    std::int32_t rows; // cell rows
    std::int32_t cols; // cell columns
    std::int32_t unitw; // pixels of one cell
    std::int32_t unith;
    std::int32_t hz;
    std::int32_t ledw; // pixels the cells share when the wall is created
    std::int32_t ledh;
    std::int32_t timing;
    std::int32_t place_id;
    std::int32_t grid_standard;
    std::int32_t grid_row;
    std::int32_t grid_col;
    std::int32_t grid_mode;
    std::int32_t grid_tw;
    std::int32_t grid_th;
    std::int32_t audio_mode;
    std::int32_t node_type; // model code of the wall's decoder boards
    std::int32_t protocol;
    std::int32_t node_r_level;
    std::int32_t open_protocol;
    std::int32_t rotation;
    std::int32_t pic_mode;
    char pic_path[128];
    char client_pic_path[128]; // the operator PC's copy of the picture
};

namespace SQLiteDB {

class Statement;

// What the wall creation dialog can make, and so what a wall's own sizes are read as.
// Screens a side, 1 to 20: keeps out stored counts for which a canvas, a preview or the
// binding dialog would build a band, a line or a cell each.
constexpr int kMaxWallScreens = 20;
// Unit screens from 1024 x 720 (its smallest width and height) to 3840 x 2160: keeps out
// stored sizes of 0 or below (divisors, std::gcd of INT_MIN) and of billions of pixels.
constexpr int kMinWallUnitWidth = 1024;
constexpr int kMinWallUnitHeight = 720;
constexpr int kMaxWallUnitWidth = 3840;
constexpr int kMaxWallUnitHeight = 2160;

// Bounds the wall's rows, cols, unitw, unith, ledw and ledh to the sizes above (ledw and
// ledh to as many unit screens as a side holds); a size of 0 or below reads as the
// smallest one. One log line naming the stored and the read sizes when any was cut;
// true when nothing was. Every wall the table reads passes here.
bool boundWallSizes(WallData &wall);

// A decoder output's resolution, from a node's reply or a stored row, where a picture is
// scaled to it: each side cut to the largest unit screen above (sizes of 0 or below stay,
// their readers skip them). One log line naming the output when cut; true when nothing was.
bool boundOutputSize(const char *ip, std::int32_t &width, std::int32_t &height);

// dp_wall and the life of a wall: created with its cells, audio rows and the
// administrator's grant, deleted with every row keyed on it.
class WallTable
{
public:
    WallTable();

    // Every wall in table order, place_id included: 0 at least one; 8 none or not
    // prepared; 1 no database. Rows are appended. A table of more than kMaxCanvasRows
    // walls gives its first ones, with one log line.
    int getAll(std::vector<WallData> &out);
    // Every wall by sort, then id, as getAll bounds them; place_id stays 0.
    int getList(std::vector<WallData> &out);
    // 0 with out cleared and filled (place_id 0); 8 not found, out untouched; 1.
    int getOne(int id, WallData &out);
    // The highest id: when a wall exists out is cleared and its id set. 0 also for an
    // empty table (out untouched); 8 not prepared; 1.
    int getMaxWallWall(WallData &out);

    // Creates the wall with its cells, its audio rows and the grant to "admin". Returns the
    // SQLite code of the grant insert, or of the layout-audio insert when there is no
    // "admin"; when the wall row itself cannot be stored nothing changes and that
    // insert's code is returned. 7 null record; 1.
    int insertOne(const WallData *wall);
    // Deletes the wall and every row keyed on it, its hidden flag too: 0 (also for an
    // unknown id); 5 the wall row could not be deleted (nothing changes); 1.
    int deleteOne(int id);

    // 0; 4 the update failed; 1.
    int updateName(std::pair<int, std::string> idAndName);
    int updateAudioMode(int id, int audioMode);
    int updateGrid(int id, int gridStandard, int gridMode, int gridRow, int gridCol, int gridTw, int gridTh);
    // SQLite's code of the update; 1 no database.
    int updatePic(int id, const std::string &picPath, const std::string &clientPicPath);
    int deletePic(int id);

    // On the caller's open connection: whether the wall exists (false for a null one).
    bool checkWallExist(sqlite3 *db, int id);

private:
    using Binder = std::function<void(Statement &)>;
    // Reads the walls that `tail` (WHERE and ORDER BY) selects: 0 at least one, 8, 1.
    int readList(const char *function, std::vector<WallData> &out, bool withPlace, const std::string &tail,
                 const Binder &bind);
    // The first kMaxCanvasRows walls in order (ORDER BY ...).
    int readFirst(const char *function, std::vector<WallData> &out, bool withPlace, const std::string &order);
    // One UPDATE of the wall's row; `bind` binds the assignments' values. On failure
    // returns failureCode, or SQLite's code when failureCode is 0.
    int updateWall(const char *function, int id, const std::string &assignments, const Binder &bind, int failureCode);

    std::string m_table;
    std::string m_sceneTable;
    std::string m_sceneWindowTable;
    std::string m_sceneAudioStateTable;
    std::string m_hideWindowTable;
    std::string m_hideAudioStateTable;
    std::string m_windowTable;
    std::string m_nodeTable;
    std::string m_audioNodeTable;
    std::string m_userWallTable;
    std::string m_gridTable;
    std::string m_picTable;
    std::string m_audioStateTable;
    std::string m_planTable;
    std::string m_planSceneTable;
    std::string m_osdTable;
    std::string m_layoutWindowTable;
    std::string m_layoutAudioStateTable;
    std::string m_adminName;
};

} // namespace SQLiteDB
