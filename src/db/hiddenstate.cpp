#include "db/hiddenstate.h"

#include "db/dbworker.h"
#include "db/matrixwindowtable.h"
#include "db/sysconfigtable.h"
#include "db/wallwindowtable.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace SQLiteDB {

namespace {

const char kGroup[] = "hidden_state";

void keyOf(int wallType, int wallId, char *key, size_t size)
{
    std::snprintf(key, size, "%s_%d", wallType == 1 ? "wall" : "matrix", wallId);
}

// How a hidden set looked before the flag was kept: nothing live, a saved copy to show.
bool looksHidden(int wallType, int wallId)
{
    std::vector<WindowInfo> live;
    if (wallType == 1) {
        WallWindowTable().Get_Windows(wallId, 0, live);
        return live.empty() && WallHideWindowTable().countWindows(wallId) > 0;
    }
    MatrixWindowTable().Get_Windows(wallId, live);
    return live.empty() && MatrixHideWindowTable().countWindows(wallId) > 0;
}

} // namespace

bool readHiddenState(int wallType, int wallId)
{
    char key[32];
    keyOf(wallType, wallId, key, sizeof key);
    SysConfigInfo row{};
    const int rc = SysConfigTable().getOne(kGroup, key, row);
    if (rc == 0)
        return std::strcmp(row.value, "1") == 0;
    if (rc != 8)
        return false;
    const bool hidden = looksHidden(wallType, wallId);
    // Stored by the database thread, in order with the writes queued before and after:
    // the page reading it (on the GUI thread) waits for no commit.
    DbWorker::instance()->post([wallType, wallId, hidden] { storeHiddenState(wallType, wallId, hidden); }, nullptr,
                               {}, QStringLiteral("hidden state of %1 %2")
                                       .arg(wallType == 1 ? QStringLiteral("wall") : QStringLiteral("matrix"))
                                       .arg(wallId));
    return hidden;
}

int storeHiddenState(int wallType, int wallId, bool hidden)
{
    SysConfigInfo row{};
    std::snprintf(row.name, sizeof row.name, "%s", kGroup);
    keyOf(wallType, wallId, row.key, sizeof row.key);
    std::snprintf(row.value, sizeof row.value, "%s", hidden ? "1" : "0");
    return SysConfigTable().insertOne(row);
}

int deleteHiddenState(DbOperation &op, int wallType, int wallId)
{
    char key[32];
    keyOf(wallType, wallId, key, sizeof key);
    return SysConfigTable().deleteOne(op, kGroup, key);
}

} // namespace SQLiteDB
