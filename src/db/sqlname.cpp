/*
 * Shifts only A to Z, so "Ä_ID" becomes "Ä_id"; the bytes of a multi-byte UTF-8 character lie
 * outside that range and pass unchanged.
 */
#include "db/sqlname.h"

namespace SQLiteDB {

std::string sqlNameKey(const std::string &name)
{
    std::string key = name;
    for (char &c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

QString sqlNameKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return key;
}

} // namespace SQLiteDB
