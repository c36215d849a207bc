#pragma once

// Database files grown by other hands, for the tests and benches of what stored rows cost:
// rows in every table of a file, many polling sources, decoders or encoders. Each writes
// through the open connection db; callers wrap them in one transaction.

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace StoredTables {

// "WITH RECURSIVE n(i) ..." giving i = 1 .. count, to begin an INSERT ... SELECT.
inline QString numbers(int count)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(count);
}

// A loopback address of i, outside the blocks the tests' fake nodes use.
inline QString address()
{
    return QStringLiteral("'127.' || (1 + i / 65536) || '.' || ((i / 256) % 256) || '.' || (i % 256)");
}

inline bool exec(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// How the rows of every table are filled.
enum class Shape {
    // Every column from the row's number i: each wall, matrix, node and source of its own,
    // a row of every per-wall table for each (user ids 0, the administrator's, so every row
    // is granted to the user the client runs as).
    Spread,
    // Only the keys and ids numbered, from 0, the rest the schema's defaults: every row of
    // every per-wall table on wall and matrix 0 (which exist), every address empty.
    Defaults,
};

// count rows in every ordinary table of the file.
inline bool fillEveryTable(sqlite3 *db, int count, Shape shape)
{
    QStringList tables;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1,
                           &stmt, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    for (const QString &table : qAsConst(tables)) {
        QStringList names, values;
        const QByteArray info = QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1')").arg(table).toUtf8();
        sqlite3_prepare_v2(db, info.constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            const bool text = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)), "TEXT") == 0;
            const bool key = sqlite3_column_int(stmt, 2) > 0;
            QString value;
            if ((key || name == QLatin1String("id")) && shape == Shape::Defaults)
                value = text ? QStringLiteral("'r' || (i - 1)") : QStringLiteral("i - 1");
            else if (key)
                value = text ? QStringLiteral("'r' || i") : QStringLiteral("i");
            else if (shape == Shape::Defaults)
                continue;
            else if (name.endsWith(QLatin1String("user_id")) || name == QLatin1String("userid"))
                value = QStringLiteral("0");
            else if (name == QLatin1String("ip") || name.endsWith(QLatin1String("_ip")))
                value = address();
            else
                value = text ? QStringLiteral("'r' || i") : QStringLiteral("i");
            names << QLatin1Char('"') + name + QLatin1Char('"');
            values << value;
        }
        sqlite3_finalize(stmt);
        if (names.isEmpty()) { // rows of defaults only, told apart by their row ids
            names << QStringLiteral("rowid");
            values << QStringLiteral("i");
        }
        if (!exec(db, numbers(count) + QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM n")
                                           .arg(table, names.join(", "), values.join(", "))))
            return false;
    }
    return true;
}

// sources polling sources ("poll-1" ...), each of steps steps through the same member
// encoders ("member-1" ...): as many as the steps, at most 32, so that a fuller file adds
// steps only (the source list has its own bound and its own row).
inline bool storePolls(sqlite3 *db, int sources, int steps)
{
    const QString perSource = QString::number(steps);
    const QString members = QString::number(qMin(steps, 32));
    return exec(db, numbers(qMin(steps, 32)) + "INSERT INTO dp_source (id, dev_id, name, type, ip, media_url, sort) SELECT "
                                     "'member-' || i, i, 'Member ' || i, 1, " + address() +
                        ", 'rtsp://' || " + address() + " || '/main', i FROM n") &&
           exec(db, numbers(sources) + "INSERT INTO dp_source (id, name, type, sort) SELECT 'poll-' || i, 'Poll ' || i, "
                                       "92, i FROM n") &&
           exec(db, numbers(sources * steps) + "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                               "SELECT 'poll-' || (1 + (i - 1) / " + perSource +
                        "), 'member-' || (1 + (i - 1) % " + members + "), 5, i FROM n");
}

inline bool storeDecoders(sqlite3 *db, int count)
{
    return exec(db, numbers(count) + "INSERT INTO dp_output_id (id, ip, name, sort) SELECT i + 100, " + address() +
                        ", 'RX_' || i, i FROM n");
}

inline bool storeEncoders(sqlite3 *db, int count)
{
    return exec(db, numbers(count) + "INSERT INTO dp_source (id, dev_id, name, type, ip, media_url, sort, width, "
                                     "height, fps, sub_width, sub_height) SELECT 'enc-' || i, i, 'TX_' || i, 1, " +
                        address() + ", 'rtsp://' || " + address() + " || ':9705/main', i, 1920, 1080, 30, 640, 360 FROM n");
}

} // namespace StoredTables
