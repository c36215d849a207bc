#pragma once

#include <QByteArray>
#include <QString>

enum class FileRead { Read, NoFile, TooLarge };

// The whole file at path, read once into *out. Opened without blocking and asked what it
// is after opening, so a device or a pipe put in its place is refused (NoFile), never
// waited on; a file above maxBytes is not read (TooLarge). A file compiled into the
// program (":/") is read from its resources.
FileRead readWhole(const QString &path, qint64 maxBytes, QByteArray *out);
