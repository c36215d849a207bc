#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a wall is built: its cells with the decoder node bound to each (dp_wall_node),
// the decoder nodes that play its audio (dp_wall_audio_node) and the rectangles of its
// split grid (dp_wall_grid).

// One cell of a wall and the node bound to it.
struct WallNodeInfo
{
    std::int32_t wall_id;
    char ip[20];    // empty while no node is bound
    char name[128]; // the bound node's name; only getWallNodeList fills it
    std::int32_t row;
    std::int32_t col;
    std::int32_t width;
    std::int32_t height;
};

// One audio output node of a wall.
struct WallAudioNode
{
    std::int32_t wall_id;
    std::int32_t id; // id of the decoder node with that address; 0 when there is none
    char ip[20];
};

// One rectangle of a wall's split grid, in the wall's coordinates.
struct WallGridInfo
{
    std::int32_t wall_id;
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

namespace SQLiteDB {

class Statement;

// The cells are created with the wall; binding a node fills in a cell's address.
class WallNodeTable
{
public:
    WallNodeTable();

    // Binds the node to the cell (wall, row, col): 0 when a stored cell took it; 4 the
    // update failed or the wall has no such cell; 1 no database.
    int addWallNode(int wallId, const char *ip, int row, int col);
    // Appends the wall's cells ordered by row, then col, each with the name of the
    // decoder node of its address: 0 (also for none); 8 no database or not prepared.
    int getWallNodeList(int wallId, std::vector<WallNodeInfo> &out);
    // Appends every cell of every wall ordered by wall, row, col, names left empty:
    // 0 (also for none); 8 no database or not prepared.
    int getAllWallNodeList(std::vector<WallNodeInfo> &out);
    // Appends the cells of those walls that have a node bound, ordered by wall, row, col,
    // names left empty: 0 (also for none); 8 no database or not prepared.
    int getBoundCells(const std::vector<int> &wallIds, std::vector<WallNodeInfo> &out);
    // Equal before and after only when no statement of this process wrote the cells in
    // between (see tableWriteSerial).
    std::uint64_t writeSerial() const;
    // Empties that address in the wall's cells, then the address of the wall's audio
    // row: 0; 4 the update of the cells failed; 1.
    int unbind(int wallId, const char *ip);
    // Empties that address in every cell of every wall: 0; 4 the update failed; 1.
    int unbind(const char *ip);

private:
    using Binder = std::function<void(Statement &)>;
    int readCells(const char *function, const std::string &sql, const Binder &bind, bool withName,
                  std::vector<WallNodeInfo> &out);

    std::string m_table;
    std::string m_audioStateTable;
    std::string m_outputTable;
};

class WallAudioNodeTable
{
public:
    WallAudioNodeTable();

    // Appends the wall's audio output nodes in table order: 0 at least one; 8 none or
    // not prepared; 1 no database.
    int getList(int wallId, std::vector<WallAudioNode> &out);
    // Adds (ip, wall_id) of the record: 0; 4 the insert failed; 7 null record; 1.
    int insertOne(const WallAudioNode *node);
    // Removes the node from the wall's audio outputs, or from every wall's:
    // 0; 5 the delete failed; 1.
    int deleteData(int wallId, const char *ip);
    int deleteData(const char *ip);

private:
    std::string m_table;
    std::string m_outputTable;
};

class WallGridTable
{
public:
    WallGridTable();

    // Appends the wall's rectangles in stored order: 0 at least one; 8 none or not
    // prepared; 1 no database.
    int getList(int wallId, std::vector<WallGridInfo> &out);
    // Deletes the wall's rectangles, then inserts each element (with its own wall_id) in
    // list order; a failed insert is reported and the next one still runs. The result is
    // the last insert's: 0, or 4 when it failed; 0 for an empty list; 1 no database.
    int inserDataList(int wallId, const std::vector<WallGridInfo> &list);

private:
    std::string m_table;
};

} // namespace SQLiteDB
