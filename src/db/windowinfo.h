#pragma once

#include <cstdint>
#include <string>

struct SceneWindowInfo;

// The window and audio-state rows that walls and matrices share: the live tables, the
// hidden copies and the scene copies all carry these two records.

// One window: a source shown on a rectangle of a wall (or of a matrix output).
struct WindowInfo
{
    std::int32_t id; // unique within its wall
    std::int32_t wall_id; // wall id, or matrix id for matrix windows
    std::int32_t user_id; // always 0
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
    std::int32_t input_id; // device id of the source shown
    std::int32_t level; // stacking level; the highest is on top
    char ip[16]; // decoder output of a matrix window; empty for wall windows
    char source_id[40];
    std::int32_t source_type;
    char media_url[256];
    char sub_media_url[256];
    std::int32_t stream_type; // 0 main, 1 sub
    std::int32_t has_audio;
    std::int32_t protocol;
    std::int32_t b_server; // 1 when a stream server relays the stream
    char server_ip[20];
};

// The audio state of one wall (or matrix output): which window or source is heard and how.
struct AudioStateInfo
{
    std::int32_t wall_id; // wall id, or matrix id for matrix rows
    std::int32_t win_id; // -1 when the audio belongs to no window
    std::int32_t volume;
    std::int32_t mute;
    std::int32_t delay;
    std::int32_t scene_id; // saved copies only; 0 for live rows
    std::int32_t wall_type; // 1 wall, 0 matrix; set by the readers, not stored
    std::int32_t status; // 1 while the audio is switched on
    std::int32_t source_type; // set by the views, not stored
    char ip[20]; // the audio output node
    char source_id[40];
    char source_url[256];
    std::int32_t protocol;
    std::int32_t b_server;
    char server_ip[20];

    // Nothing is heard: no window, no source, switched off. Volume, mute, delay and the
    // output node stay.
    void clearSource();
};

// One axis of a window rectangle (left and width, or top and height) that QRect holds
// without overflow: the size not negative, and start + size and start + size - 1 inside
// int, summed in 64 bits.
bool windowSpanFits(std::int64_t start, std::int64_t size);
// Brings a stored axis into that form: a negative size becomes 0, a size reaching past
// the int range is shortened, an empty span at the lowest int moves up by one. True when
// something changed.
bool clampWindowSpan(std::int32_t &start, std::int32_t &size);

namespace SQLiteDB {

class Statement;

// The stored window columns (every column but the wall's scene_id and the matrix's ip),
// and the reader of one such row into a cleared record; a saved scene window reads and
// binds the same columns (its scene_id and ip are the caller's).
extern const char *const kWindowColumns;
// kWindowColumns, with the output's ip last for the matrix tables, whose windows carry it.
std::string windowColumns(bool withIp);
void readWindowInfo(const Statement &row, WindowInfo &out);
void readWindowInfo(const Statement &row, SceneWindowInfo &out);
// Binds the record's values in kWindowColumns order.
Statement &bindWindowInfo(Statement &statement, const WindowInfo &window);
Statement &bindWindowInfo(Statement &statement, const SceneWindowInfo &window);

// The stored audio-state columns after the key (ip, win_id, ..., server_ip), and the
// reader of them; the key and scene_id are read by the caller where it needs them.
// Text fields are cleared before they are read, so a record that keeps other values of
// the caller's (scene_id, source_type) reads right.
extern const char *const kAudioStateColumns;
void readAudioStateInfo(const Statement &row, AudioStateInfo &out);
// "win_id = ?, volume = ?, ..., server_ip = ?": everything a whole-row rewrite sets (ip
// and the key stay), and the binder of those values.
extern const char *const kAudioStateAssignments;
Statement &bindAudioStateValues(Statement &statement, const AudioStateInfo &audio);

} // namespace SQLiteDB
