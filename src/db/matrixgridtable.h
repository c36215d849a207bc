#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One split cell of a matrix output, in the output's pixels.
struct MatrixGridInfo
{
    std::int32_t wall_id; // matrix id
    char ip[20]; // output address
    std::int32_t channel;
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

namespace SQLiteDB {

// dp_matrix_outputs_grid: the cells of each output's split mode.
class MatrixGridTable
{
public:
    MatrixGridTable();

    // Appends the cells of (matrix, address, channel) in stored order: 0 at least one;
    // 8 none or not read; 1 no database.
    int getList(int matrixId, const std::string &ip, int channel, std::vector<MatrixGridInfo> &out);
    // The same, telling no cells from cells not read: 0 read (none, perhaps); 8 not
    // prepared or a step failed; 1 no database.
    int readCells(int matrixId, const std::string &ip, int channel, std::vector<MatrixGridInfo> &out);
    // Replaces the cells of (matrix, address, channel) with the list, each element stored
    // with its own keys. A failed element is reported and the rest still go in: 0 when the
    // last one was stored or the list is empty; 4 when it was not; 1.
    int inserDataList(int matrixId, const std::string &ip, int channel, const std::vector<MatrixGridInfo> &cells);

private:
    std::string m_table;
};

} // namespace SQLiteDB
