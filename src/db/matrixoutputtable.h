#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One decoder output bound to a matrix: its dp_matrix_outputs row with the fields of the
// node's dp_output_id row (zero or empty when the node has none).
struct MatrixOutputInfo
{
    std::int32_t id; // the node's id in dp_output_id
    std::int32_t wall_id; // matrix id
    std::int32_t channel;
    char ip[20]; // the output's address: bound to one matrix at most
    char name[64]; // the node's name
    std::int32_t sort; // the binding's own sort value
    char grid_mode_name[64]; // stored by bindOne; the readers leave it empty
    std::int32_t grid_standard;
    std::int32_t grid_row;
    std::int32_t grid_col;
    std::int32_t grid_mode;
    std::int32_t width; // the node's output size in pixels
    std::int32_t height;
    std::int32_t grid_tw; // split cell size
    std::int32_t grid_th;
    std::int32_t audio_mode;
    std::int32_t protocol;
    std::int32_t open_protocol;
    std::int32_t rotation;
    char pic_path[128]; // background picture
    char client_pic_path[128]; // the operator PC's copy of it
    std::int32_t dev_model; // the node's model code
    std::int32_t state; // the node's online state
    std::int32_t hz;
};

namespace SQLiteDB {

class Statement;

// dp_matrix_outputs: which decoder output belongs to which matrix, read together with the
// output node's own row.
class MatrixOutputTable
{
public:
    MatrixOutputTable();

    // Binds the output to its matrix and gives it an audio row (no window, volume 100).
    // 0; 4 the address is bound already (to any matrix) or an insert failed (nothing is
    // bound then); 1 no database.
    int bindOne(const MatrixOutputInfo &output);
    // 0 the matrix has a bound output; 8 none or not prepared (not reported); 1.
    int checkOutputExist(int matrixId);
    // Unbinds the address from every matrix with its windows, audio, hidden and scene rows,
    // cells and subtitles: 0; 5 the binding could not be deleted (nothing changes); 1.
    int deleteNode(const std::string &ip);

    // Appends the matrix's outputs by the nodes' sort value: 0 at least one; 8 none or not
    // prepared; 1.
    int getList(int matrixId, std::vector<MatrixOutputInfo> &out);
    // The output of that matrix and address (or of that address alone): 0 with out cleared
    // and filled; 8 not found (out untouched) or not prepared; 1.
    int getOne(int matrixId, const std::string &ip, MatrixOutputInfo &out);
    int getOne(const std::string &ip, MatrixOutputInfo &out);

    // 0; 6 the update failed (reported); 1.
    int updateAudioMode(int matrixId, const std::string &ip, int audioMode);
    // The split mode of the address, whatever its matrix: 0; 6 the update failed; 1.
    int updateGrid(const std::string &ip, int gridStandard, int gridMode, int gridRow, int gridCol, int gridTw,
                   int gridTh);
    // The background picture and the client's copy of it; deletePic empties both.
    // 0; 6 the update failed (reported); 1.
    int updatePic(int matrixId, const std::string &ip, const std::string &picPath, const std::string &clientPicPath);
    int deletePic(int matrixId, const std::string &ip);

private:
    using Binder = std::function<void(Statement &)>;
    // Reads the joined outputs that `condition` selects, in `order`; stops after `limit`
    // rows when it is above 0.
    int readList(const char *function, const std::string &condition, const Binder &bind, const char *order, int limit,
                 std::vector<MatrixOutputInfo> &out, bool reportPrepare = true);
    int readOne(const char *function, const std::string &condition, const Binder &bind, MatrixOutputInfo &out);
    // One UPDATE of the output (matrix id, address): 0; 6 reported.
    int updateOutput(const char *function, int matrixId, const std::string &ip, const std::string &assignments,
                     const Binder &bind);

    std::string m_table;
    std::string m_gridTable;
    std::string m_windowTable;
    std::string m_sceneWindowTable;
    std::string m_audioStateTable;
    std::string m_sceneAudioStateTable;
    std::string m_hideWindowTable;
    std::string m_hideAudioStateTable;
    std::string m_outputOsdTable;
    std::string m_nodeTable;
    std::string m_key;
};

} // namespace SQLiteDB
