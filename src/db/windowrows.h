#pragma once

#include "db/windowinfo.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The operations that walls and matrices run alike on their window and audio-state
// tables. A matrix names a window by (id, wall_id, ip), a wall by (id, wall_id); the
// matrix tables also store the window's ip.

namespace SQLiteDB {

class DbOperation;
class Statement;
using RowBinder = std::function<void(Statement &)>;

// "win_id = ?, status = ?, source_id = ?, ..., server_ip = ?": which audio is heard and
// whether it is on (volume, mute and delay stay), and its binder.
extern const char *const kAudioStatusAssignments;
Statement &bindAudioStatus(Statement &statement, const AudioStateInfo &audio);

// The insert of the audio row of a new wall or matrix output, and the binder of its
// values: no window, full volume, not muted, no delay, audio off, no source.
std::string newAudioRowInsert(const std::string &table);
Statement &bindNewAudioRow(Statement &statement, int wallId, const char *ip, std::size_t ipCapacity);

// How a window table keys and stores its windows.
struct WindowTableShape
{
    std::string table;
    bool withIp; // a matrix window: ip is part of the key and a stored column
    const char *wallLabel; // "wall_id" or "matrix_id" in the missing-window report

    // The stored columns, ip last for matrix windows.
    std::string columns() const;
    // " WHERE id = ? AND wall_id = ?[ AND ip = ?]" and the binder of the window's key.
    std::string keyCondition() const;
    Statement &bindKey(Statement &statement, const WindowInfo &window) const;
};

// Stores the window after its old row was deleted in the same operation: 0; 4 the insert
// failed (reported; rolled back, so the old row survives); 4 also when the COMMIT fails.
int insertReplacingWindow(DbOperation &op, const char *function, const WindowTableShape &shape,
                          const WindowInfo &window);

// Deletes the window rows that `condition` (after WHERE) selects: 0; 5 the delete failed,
// reported with "delete window error!" or, when a whole wall or output is cleared, with
// "delete wall(<wallId>) window error!"; 1 no database.
int deleteWindowRows(const char *function, const std::string &table, const std::string &condition,
                     const RowBinder &bind, bool clearing, int wallId);

// Appends the rows that `tail` (WHERE and ORDER BY) selects: 0; a query that cannot be
// prepared is reported with "SQL:%s\n" under `function`, the list stays as it was and
// 8 is returned; 1 no database.
int readWindowRows(const char *function, const WindowTableShape &shape, const std::string &tail, const RowBinder &bind,
                    std::vector<WindowInfo> &out);

// Appends the rows that show one of sourceIds, in statements of at most kIdsPerStatement
// ids, each ordered by `order` (ORDER BY ...): 0; 8 a statement could not be prepared
// (reported as readWindowRows does); 1 no database. Nothing is read for no ids.
int readWindowRowsOfSources(const char *function, const WindowTableShape &shape,
                            const std::vector<std::string> &sourceIds, const std::string &order,
                            std::vector<WindowInfo> &out);

// Values bound in one IN (...) list: below every SQLite's limit on bound values.
constexpr std::size_t kIdsPerStatement = 500;

// " IN (?, ?, ...)" with count placeholders.
std::string inList(std::size_t count);

// The part of a window that a modify operation sets.
enum class WindowPart
{
    Level,
    Rect, // left, top, width, height
    Source, // input_id and the source's ids, addresses, stream and audio flags
    StreamType,
};

// Sets that part of an existing window from the record: 0; 2 the window does not exist
// (reported); 4 the update failed (reported); 7 null record; 1 no database.
int modifyWindowPart(const char *function, const WindowTableShape &shape, const WindowInfo *window, WindowPart part);

} // namespace SQLiteDB
