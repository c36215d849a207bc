#pragma once

#include <QString>

#include <string>

// SQLite's rule for table and column names: two names are the same when they match with
// the ASCII letters folded, and only those. The key each name is filed and compared under.
namespace SQLiteDB {

std::string sqlNameKey(const std::string &name);
QString sqlNameKey(const QString &name);

} // namespace SQLiteDB
