#pragma once

#include "db/sourceinfo.h"

// Work across almost every table of the main database at once. Callers build one on the
// stack around a single call. Each operation holds the database for its whole run; a
// statement that fails (a table missing from a file made on another operator PC) is
// skipped and the rest still runs.
class DbMaintenance
{
public:
    // Empties the main database except the 'remember_account' settings, restarts every
    // AUTOINCREMENT counter and shrinks the file: 0; 1 without database; 5 when the
    // clearing could not be committed (nothing was removed then).
    int clearAllData();
    // Moves the output node `id` to newIp/newMac in dp_output_id and every row naming
    // oldIp to newIp. Result: the dp_node_cmd statement's SQLite code (COMMIT's when that
    // fails); 7 for a null newIp; 1 without database.
    int updateOutputNodeIp(int id, const char *oldIp, const char *newIp, const char *newMac);
    // Carries the source oldId's new id, address, URLs and multicast addresses into every
    // table that names it. Result: the dp_wall_layout_audiostate statement's SQLite code
    // (COMMIT's when that fails); 7 when the new row's ip is empty; 1 without database.
    int updateSourceId(const char *oldId, const DataQRM_Source_DevInfo &newRow);
};
