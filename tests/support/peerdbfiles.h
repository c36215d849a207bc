#pragma once

#include <QByteArray>
#include <QString>

// Database files another computer could send in place of the client's main database,
// each made from the client's own schema files (as the build makes the default
// database) and then changed, with the tests' own SQL.
namespace PeerDbFiles {

enum Shape {
    Sound,         // the schema as it is, with a marker row in dp_sys_config
    LoopingView,   // dp_sys_config replaced by a view whose recursive query never ends
    WipingTrigger, // a trigger on dp_wall_window that rewrites manager_ip and deletes every user
    ForeignTables, // a sound database holding none of the client's tables
};

// The SQL run on a fresh copy of the main schema to make shape (empty for Sound's marker
// only; ForeignTables starts from an empty file).
QString shapeSql(Shape shape);

// Writes the file of shape to path; true on success.
bool make(const QString &path, Shape shape);
// The bytes of the file of shape; empty on failure.
QByteArray bytes(Shape shape);

// Makes path from the main schema and runs sql on it (nothing more when sql is empty).
bool makeFromMainSchema(const QString &path, const QString &sql);

} // namespace PeerDbFiles
