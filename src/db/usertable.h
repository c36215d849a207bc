#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

// One operator account as the operations exchange it.
struct UserInfo
{
    std::int32_t id;
    char name[16];
    char pwd[128]; // enciphered password text; never compared or printed here
};

namespace SQLiteDB {

// Operator accounts in dp_user. The system works as the one administrator "admin", id 0.
class UserTable
{
public:
    UserTable();

    // 0 when a user named "admin" exists; 3 missing or not prepared; 1.
    int checkAdminExist();
    // Creates the account unless its name exists: 0; 2 name exists; 4; 7 null record; 1.
    int insertAdmin(const UserInfo *user);
    // Reads id and name of the user into out (pwd keeps its value): 0; 8; 1.
    int getOne(int id, UserInfo &out);
    // Sets *id to -1, then to the id of the user with that name: 0; 8; 1.
    int getUserID(const std::string &name, int *id);
    // The same lookup on a connection the caller holds open (inside its transaction).
    int getUserID(sqlite3 *db, const std::string &name, int *id);
    // On the caller's open connection: 2 the user exists; 3 missing or not prepared;
    // 1 null connection.
    int userIsExsit(sqlite3 *db, int id);

private:
    std::string m_table;
    std::string m_key;
};

// The grant tables that the owning tables write themselves; only their names live here.
class UserWallTable
{
public:
    UserWallTable();

private:
    std::string m_table;
};

class UserMatrixTable
{
public:
    UserMatrixTable();

private:
    std::string m_table;
};

class UserPlaceTable
{
public:
    UserPlaceTable();

private:
    std::string m_table;
};

} // namespace SQLiteDB
