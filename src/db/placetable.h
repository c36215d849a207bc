#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One place: a named group that walls and matrices belong to.
struct PlaceInfo
{
    std::int32_t id;
    char name[256];
    std::int32_t sort;
};

namespace SQLiteDB {

// Places in dp_place, granted to users in dp_user_place.
class PlaceTable
{
public:
    PlaceTable();

    // Appends the places granted to the user, in table order: 0; 8 none; 1.
    int getList(std::vector<PlaceInfo> &out, int userId);
    // Replaces the place and grants it to the administrator when there is one:
    // 0; 4 the place insert failed (the old place and its grant stay); 1.
    int insertOne(const PlaceInfo &place);

private:
    std::string m_table;
    std::string m_userPlaceTable;
    std::string m_key;
    std::string m_adminName;
};

// The operation log in the log database.
class OpLogTable
{
public:
    OpLogTable();

    // Deletes every row: the delete's SQLite code (0 success); 1 no log database.
    int clear();

private:
    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
