#pragma once

#include "db/sourceinfo.h"

#include <string>
#include <vector>

namespace SQLiteDB {

// The members of polling sources (type 92): dp_source_plan rows, each naming a member
// source of dp_source with its dwell time and its place in the cycle. Nothing here
// writes them: they arrive with the database file.
class SourcePlanTable
{
public:
    SourcePlanTable();

    // Appends the members of the polling source in the plan's sort order, each read as
    // the source readers read it, with the plan row's dwell time in time; a member whose
    // id names no source is skipped. A plan stored with more than kMaxListedRows steps
    // gives its first ones (one log line): each poll and each window showing the source
    // holds them. 0 (also for none); 8 not prepared (not reported); 1 no database.
    int getList(const char *sourceId, std::vector<SourceInfo> &out);
    // Appends at most limit members of the polling source in that order, with no line:
    // for a reader that bounds the steps of many sources together. Codes as getList.
    int getFirst(const char *sourceId, int limit, std::vector<SourceInfo> &out);

    std::string m_table;
    std::string m_sourceTable;
    std::string m_key;
};

} // namespace SQLiteDB
