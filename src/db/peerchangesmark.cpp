/*
 * Keeps a yes-or-no flag on disk as a small file next to the main database. Only its existence is
 * tested; the text inside is for a person to read. The path is worked out anew on each call, so it
 * follows the current main database.
 */
#include "db/peerchangesmark.h"

#include "db/dbfilereplace.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace SQLiteDB {

QString peerChangesMarkPath()
{
    const QString main = mainDatabasePath();
    return main.isEmpty() ? QString() : main + QStringLiteral(".unstored-peer-changes");
}

bool markPeerChangesUnstored(int count)
{
    const QString path = peerChangesMarkPath();
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // half-written mark and keeps an earlier one.
    QSaveFile file(path);
    const QByteArray text = QByteArray::number(count) + " changes of another operator PC not stored at "
                            + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    if (!written)
        qWarning("the mark that changes of another operator PC were left unstored was not written: %s",
                 qUtf8Printable(file.errorString()));
    return written;
}

bool peerChangesMarked()
{
    const QString path = peerChangesMarkPath();
    return !path.isEmpty() && QFile::exists(path);
}

void clearPeerChangesMark()
{
    const QString path = peerChangesMarkPath();
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        qWarning("the mark that changes of another operator PC were left unstored was not removed: %s",
                 qUtf8Printable(path));
}

} // namespace SQLiteDB
