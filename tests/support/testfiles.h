#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// Writes bytes to a file, making its folder first and replacing what it held; true when
// every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes);

// A file's bytes, or "<missing>" when it cannot be opened, so a missing file never
// passes for an empty one.
QByteArray readFile(const QString &path);

// Every file, folder and link below root, relative to it; links are listed, not entered.
QSet<QString> fileTree(const QString &root);
