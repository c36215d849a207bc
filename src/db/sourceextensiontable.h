#pragma once

#include <cstdint>
#include <string>

// The display offset of a source used as an extension screen (dp_source_extension).
struct SourceExtensionInfo
{
    char id[40]; // source id
    std::int32_t rel_pos_x;
    std::int32_t rel_pos_y;
};

// The service addresses of a camera source, kept so that they are asked for only once
// (dp_source_ipc_extension).
struct SourceIpcExtensionInfo
{
    char id[40]; // source id
    char web_svc[512];
    char media_svc[256];
    char ptz_url[256];
    char image_url[256];
};

namespace SQLiteDB {

// Both tables keep one row per source id. add replaces the row of the record's id:
// 0; 4 the insert failed (the old row stays); 1 no database. getOne reads the row of
// the id into out: 0; 8 none or not prepared (out untouched); 1.

class SourceExtensionTable
{
public:
    SourceExtensionTable();
    int add(const SourceExtensionInfo &row);
    int getOne(const char *id, SourceExtensionInfo &out);

private:
    std::string m_table;
    std::string m_key;
};

class SourceIpcExtensionTable
{
public:
    SourceIpcExtensionTable();
    int add(const SourceIpcExtensionInfo &row);
    int getOne(const char *id, SourceIpcExtensionInfo &out);

private:
    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
