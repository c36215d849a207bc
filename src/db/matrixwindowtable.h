#pragma once

#include "db/savedcopy.h"
#include "db/windowrows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SQLiteDB {

// The live windows of every matrix output, dp_matrix_window; a window is (id, wall_id, ip):
// the same id may stand on several outputs of one matrix.
class MatrixWindowTable
{
public:
    MatrixWindowTable();

    // Replaces the row (id, wall_id, ip) with the record: 0; 4 the insert failed (the old
    // row stays); 7 null record; 1 no database.
    int Create_Window(const WindowInfo *window);
    // Deletes the window id on every output of the matrix: 0; 5; 1.
    int Delete_Window(int id, int matrixId);
    // Deletes the window (id, matrix, address): 0; 5; 1.
    int Delete_Window(int id, int matrixId, const std::string &ip);
    // Deletes every window of the output, of all users: 0; 5; 1.
    int Clear_Wall_Windows(int matrixId, const std::string &ip);

    // Appends the windows (all users) of the matrix, or of one output, by ascending level;
    // the output's: 0 when they were read.
    void Get_Windows(int matrixId, std::vector<WindowInfo> &out);
    int Get_Windows(int matrixId, const std::string &ip, std::vector<WindowInfo> &out);
    // Appends the window id of the output, when there is one.
    void Get_Window(int matrixId, const std::string &ip, int id, std::vector<WindowInfo> &out);
    // Appends the windows of every matrix that show the source, by matrix id, then address.
    void Get_Source_Windows(const std::string &sourceId, std::vector<WindowInfo> &out);
    // Appends the windows of every matrix that show one of the sources, each source's in
    // the order of Get_Source_Windows: 0; 8 not prepared; 1 no database.
    int Get_Sources_Windows(const std::vector<std::string> &sourceIds, std::vector<WindowInfo> &out);
    // Equal before and after only when no statement of this process wrote the table in
    // between (see tableWriteSerial).
    std::uint64_t writeSerial() const;
    // Appends the matrix's windows that show a polling source, each once, by address.
    void Get_Source_Plan_Windows(int matrixId, std::vector<WindowInfo> &out);

    // Set part of the window (id, wall_id, ip): 0; 2 no such window; 4 the update failed;
    // 7 null record; 1.
    int Modify_Window_Rect(const WindowInfo *window);
    int Modify_Window_Source(const WindowInfo *window);
    int Modify_Window_Stream_Type(const WindowInfo *window);

private:
    WindowTableShape shape() const;

    std::string m_table;
    std::string m_sourcePlanTable;
};

// Hiding a whole matrix and showing it again: a saved copy (scene_id 0) of its windows and
// audio rows in dp_matrix_hide_window and dp_matrix_hide_audiostate.
class MatrixHideWindowTable
{
public:
    MatrixHideWindowTable();

    // Replaces the saved copy with every window (all outputs, all users) and audio row of
    // the matrix; the live rows stay. 0; 5 clearing the old copy failed; 4 copying failed;
    // 1. Any failure leaves the old copy.
    int saveWindows(int matrixId);
    // Replaces the matrix's user-0 windows with the saved ones and rewrites each live audio
    // row whose (ip, wall_id) a saved row names; the copy is kept. 0; 4 the live windows
    // could not be deleted or an audio row not rewritten; SQLite's code when the windows
    // could not be copied or the saved audio not read; 1. A failure changes nothing.
    int callWindows(int matrixId);
    // How many windows the saved copy of the matrix holds; 0 also when it cannot be read.
    int countWindows(int matrixId);

private:
    SavedCopyTables tables() const;

    std::string m_windowTable;
    std::string m_hideWindowTable;
    std::string m_audioStateTable;
    std::string m_hideAudioStateTable;
    std::string m_key;
};

} // namespace SQLiteDB
