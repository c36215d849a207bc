#include "db/hiddenstate.h"

#include "db/sysconfigtable.h"

#include <cstdio>
#include <cstring>

namespace SQLiteDB {

namespace {

const char kGroup[] = "hidden_state";

void keyOf(int wallType, int wallId, char *key, size_t size)
{
    std::snprintf(key, size, "%s_%d", wallType == 1 ? "wall" : "matrix", wallId);
}

} // namespace

bool readHiddenState(int wallType, int wallId)
{
    char key[32];
    keyOf(wallType, wallId, key, sizeof key);
    SysConfigInfo row{};
    // No row: never hidden since the flag was first kept.
    return SysConfigTable().getOne(kGroup, key, row) == 0 && std::strcmp(row.value, "1") == 0;
}

int storeHiddenState(int wallType, int wallId, bool hidden)
{
    SysConfigInfo row{};
    std::snprintf(row.name, sizeof row.name, "%s", kGroup);
    keyOf(wallType, wallId, row.key, sizeof row.key);
    std::snprintf(row.value, sizeof row.value, "%s", hidden ? "1" : "0");
    return SysConfigTable().insertOne(row);
}

} // namespace SQLiteDB
