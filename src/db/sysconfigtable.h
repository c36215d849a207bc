#pragma once

#include <QString>

#include <string>
#include <vector>

// One setting: a value under a group name and a key.
struct SysConfigInfo
{
    char name[32];
    char key[32];
    char value[256];
};

namespace SQLiteDB {

class DbOperation;

// The settings rows of dp_sys_config. The (name, key) pair is kept unique by insertOne,
// not by the table.
class SysConfigTable
{
public:
    SysConfigTable();

    // Appends every row of the group in table order: 0, 8 none or not prepared, 1.
    int getList(const char *group, std::vector<SysConfigInfo> &out);
    // Copies the value of (group, key) into out.value only: 0, 8 not found, 1.
    int getOne(const char *group, const char *key, SysConfigInfo &out);
    // The same from the database file at path, opened read-only beside the process that
    // holds it (a start that ends at once, another instance running): 0, 8 not found or
    // not readable, 1 the file does not open.
    static int getOneFromFile(const QString &path, const char *group, const char *key, SysConfigInfo &out);
    // Updates the value of the record's (name, key) row, or inserts the row: 0, 4, 1.
    int insertOne(const SysConfigInfo &row);
    // Deletes the (group, key) row on the operation's open transaction, as part of a
    // larger delete: SQLite's code (0 also when there was no such row).
    int deleteOne(DbOperation &op, const char *group, const char *key);

private:
    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
