#pragma once

#include "db/savedcopy.h"
#include "db/windowrows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SQLiteDB {

// The live windows of every wall, dp_wall_window; a window is (id, wall_id).
class WallWindowTable
{
public:
    WallWindowTable();

    // Replaces the row (id, wall_id, user_id) with the record: 0; 4 the insert failed (the
    // old row stays); 7 null record; 1 no database.
    int Create_Window(const WindowInfo *window);
    // Deletes the window (id, wall_id); userId is not part of the condition. 0; 5; 1.
    int Delete_Window(int id, int wallId, int userId);
    // Deletes every window of the wall, of all users: 0; 5; 1.
    int Clear_Wall_Windows(int wallId);

    // Set part of the window (id, wall_id): 0; 2 no such window; 4 the update failed;
    // 7 null record; 1.
    int Modify_Window_Level(const WindowInfo *window);
    int Modify_Window_Rect(const WindowInfo *window);
    int Modify_Window_Source(const WindowInfo *window);
    int Modify_Window_Stream_Type(const WindowInfo *window);

    // Appends the user-0 windows of the wall by ascending level (the last one is on top);
    // userId is not used: windows always belong to user 0. 0 when they were read.
    int Get_Windows(int wallId, int userId, std::vector<WindowInfo> &out);
    // Appends the user-0 window id of the wall, when there is one.
    void Get_Window(int wallId, int id, std::vector<WindowInfo> &out);
    // Appends the windows of every wall that show the source, by ascending wall id.
    void Get_Source_Windows(const std::string &sourceId, std::vector<WindowInfo> &out);
    // Appends the windows of every wall that show one of the sources, each source's in
    // the order of Get_Source_Windows: 0; 8 not prepared; 1 no database.
    int Get_Sources_Windows(const std::vector<std::string> &sourceIds, std::vector<WindowInfo> &out);
    // Equal before and after only when no statement of this process wrote the table in
    // between (see tableWriteSerial).
    std::uint64_t writeSerial() const;

private:
    WindowTableShape shape() const;

    std::string m_table;
};

// Hiding a whole wall and showing it again: a saved copy (scene_id 0) of its windows and
// audio rows in dp_wall_hide_window and dp_wall_hide_audiostate.
class WallHideWindowTable
{
public:
    WallHideWindowTable();

    // Replaces the saved copy with every window (all users) and audio row of the wall; the
    // live rows stay. 0; 5 clearing the old copy failed; 4 copying failed; 1. Any failure
    // leaves the old copy.
    int saveWindows(int wallId);
    // Replaces the wall's user-0 windows with the saved ones and rewrites each live audio
    // row whose (ip, wall_id) a saved row names. The copy is kept. 0; SQLite's code of the
    // step that failed, or 4 when an audio row could not be rewritten (nothing changes);
    // 1.
    int callWindows(int wallId);
    // Windows in the wall's saved copy (all users); 0 also when the database cannot be read.
    int countWindows(int wallId);

private:
    SavedCopyTables tables() const;

    std::string m_windowTable;
    std::string m_hideWindowTable;
    std::string m_audioStateTable;
    std::string m_hideAudioStateTable;
};

} // namespace SQLiteDB
