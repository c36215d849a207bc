/*
 * Builds a SQLite rollback journal whose playback turns a database into a changed version of
 * itself. make() applies kPlantSql to a temporary copy and writes every page of that copy as a
 * journal record; plantedState() then opens a database and tells whether those changes are in it.
 */
#include "hotjournal.h"

#include "tempdb.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

namespace HotJournal {

const char kPlantSql[] = "INSERT INTO dp_wall (id, name) VALUES (77, 'planted');"
                         "UPDATE dp_wall SET name = 'renamed' WHERE id = 1;"
                         "CREATE TRIGGER planted AFTER DELETE ON dp_wall_window BEGIN DELETE FROM dp_source; END;";

namespace {

QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, reinterpret_cast<uchar *>(out.data()));
    return out;
}

// The journal's header, one sector: magic, record count, checksum nonce, the page count
// to restore, sector size and page size, all big-endian.
constexpr int kSector = 512;
constexpr quint32 kNonce = 0x5eed1234;
const char kMagic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";

} // namespace

// why must not be null: each failure writes its reason there and returns an empty array. The file
// at path is only copied, never changed.
QByteArray make(const QString &path, QString *why)
{
    QTemporaryDir dir;
    const QString changed = dir.path() + "/changed.db";
    if (!dir.isValid() || !QFile::copy(path, changed)) {
        *why = QStringLiteral("no copy of ") + path;
        return QByteArray();
    }
    if (TempDb::exec(changed, QString::fromLatin1(kPlantSql)) != SQLITE_OK) {
        *why = QStringLiteral("the plant does not apply to ") + path;
        return QByteArray();
    }
    QFile file(changed);
    const QByteArray pages = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (pages.size() < 100) {
        *why = QStringLiteral("the changed copy cannot be read");
        return QByteArray();
    }
    const quint16 field = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(pages.constData() + 16));
    // A page of 65536 bytes does not fit the 16-bit header field, so SQLite stores it as 1.
    const int pageSize = field == 1 ? 65536 : field;
    const quint32 count = quint32(pages.size() / pageSize);

    QByteArray journal = QByteArray(kMagic, 8) + be32(count) + be32(kNonce) + be32(count) + be32(kSector)
                         + be32(quint32(pageSize));
    // The fields take 28 bytes; zeros fill the sector because the first record must start at byte
    // 512.
    journal.append(kSector - journal.size(), '\0');
    for (quint32 page = 1; page <= count; ++page) {
        const QByteArray data = pages.mid(int(page - 1) * pageSize, pageSize);
        // The record's checksum: the nonce plus every 200th byte, counted from the end.
        quint32 sum = kNonce;
        // With 4096-byte pages this adds the bytes at 3896, 3696 and so on down to 96, twenty in
        // all. SQLite stops playback at a record whose sum does not match.
        for (int i = pageSize - 200; i > 0; i -= 200)
            sum += quint8(data.at(i));
        journal += be32(page) + data + be32(sum);
    }
    return journal;
}

QString plantedState(const QString &path)
{
    // A read-write connection first: a read-only one refuses to play a hot journal.
    if (TempDb::exec(path, "SELECT count(*) FROM sqlite_master") != SQLITE_OK)
        return QStringLiteral("<does not open>");
    const QStringList planted = TempDb::query(path, "SELECT name FROM dp_wall WHERE id = 77");
    const QStringList first = TempDb::query(path, "SELECT name FROM dp_wall WHERE id = 1");
    const QStringList triggers = TempDb::query(path, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'");
    // After playback the first two parts read "planted|renamed" and the trigger count includes the
    // planted one; without it the first part is empty unless row 77 already existed.
    return QStringLiteral("%1|%2|%3").arg(planted.join(','), first.join(','), triggers.join(','));
}

} // namespace HotJournal
