#pragma once

// The statements both subtitle tables share; the matrix table adds the output address
// to every key (byIp) and to the stored row.
#include "db/osdinfo.h"

#include <string>
#include <vector>

namespace SQLiteDB {

class DbOperation;

// Appends the rows of (wallId[, ip]) in table order: 0 at least one, 8 none or the query
// could not be prepared (reported under function and line).
int readOsdList(DbOperation &op, const std::string &table, int wallId, const char *ip, bool byIp,
                std::vector<OSDInfo> *list, const char *function, int line);
// Appends at most `limit` rows of the wall (ip stays empty) in table order: 0; 8 the query
// could not be prepared (reported under function); 1 no database.
int readOsdSlice(const std::string &table, int wallId, int limit, std::vector<OSDInfo> *list, const char *function);
// Replaces the row of the record's key. A failed insert rolls back so the old row stays;
// the result is the insert's SQLite code, or COMMIT's when that fails.
int replaceOsd(DbOperation &op, const std::string &table, const OSDInfo &osd, bool byIp, const char *function,
               int line);
// Deletes the row of the key: 0, or 5 when the delete or its COMMIT fails.
int deleteOsd(DbOperation &op, const std::string &table, int id, int wallId, const char *ip, bool byIp,
              const char *function, int line);

} // namespace SQLiteDB
