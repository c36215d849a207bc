/*
 * Takes apart a project package held in memory and works out where each of its files belongs on
 * disk. The header comes first, since its count and packetSize bound the walk over the entries. An
 * entry holds an offset and a length instead of its data, so the package buffer has to stay around
 * for as long as the entries are used. Entry names stay raw bytes until they are resolved below a
 * folder, which checks the text first and then the links on disk.
 */
#include "net/projectpackage.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace {

qint32 i32At(const char *data)
{
    return qFromLittleEndian<qint32>(data);
}

// Compares text only, so both paths must be canonical already. The added slash keeps siblings out:
// for /a/proj, /a/proj/x is inside and /a/project is not.
bool isInside(const QString &canonicalPath, const QString &canonicalFolder)
{
    return canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

bool nameIsSafe(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.startsWith(QLatin1Char('/')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 0x80
        && name.at(0).isLetter())
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // Compares whole parts, so "a/../b" is refused while "a..b" is an ordinary name.
    return !name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

} // namespace

PackProjectName PackProjectName::read(const char *data)
{
    PackProjectName header;
    // Fills 64 of the 65 bytes; the last keeps its zero from the initialiser and ends a name that
    // uses the whole field.
    std::memcpy(header.name, data, kNameSize);
    header.type = i32At(data + 64);
    header.count = i32At(data + 68);
    header.packetSize = i32At(data + 72);
    return header;
}

bool readPackageEntries(const QByteArray &package, const PackProjectName &header,
                        QVector<PackageEntry> &entries, QString &why)
{
    entries.clear();
    if (header.packetSize < 0 || header.count < 0) {
        why = QStringLiteral("negative size: count %1, packetSize %2").arg(header.count).arg(header.packetSize);
        return false;
    }
    // Only the bytes the header announced belong to the package.
    const qint64 end = qMin<qint64>(package.size(), qint64(PackProjectName::kSize) + header.packetSize);
    qint64 at = PackProjectName::kSize;
    for (qint32 i = 0; i < header.count; ++i) {
        // Compares the bytes left with the bytes needed. For a package shorter than its own header
        // the remainder is negative, which fails here as well.
        if (end - at < PackageEntry::kHeaderSize) {
            why = QStringLiteral("entry %1 header runs past the package").arg(i);
            return false;
        }
        const char *raw = package.constData() + at;
        PackageEntry entry;
        entry.name = QByteArray(raw + 4, 64);
        // A name that fills all 64 bytes has no zero byte and is kept whole.
        const int zero = entry.name.indexOf('\0');
        if (zero >= 0)
            entry.name.truncate(zero);
        entry.length = i32At(raw + 68);
        if (entry.length < 0) {
            why = QStringLiteral("entry %1 has a negative length %2").arg(i).arg(entry.length);
            return false;
        }
        at += PackageEntry::kHeaderSize;
        if (end - at < entry.length) {
            why = QStringLiteral("entry %1 data run past the package").arg(i);
            return false;
        }
        // A first entry of 10 bytes has its data at 76 + 72 = 148, and the next entry header
        // starts at 158.
        entry.dataOffset = int(at);
        at += entry.length;
        entries.append(entry);
    }
    return true;
}

EntryPath resolvePackageEntry(const QString &folder, const QByteArray &name, bool makeFolders,
                              QString *path)
{
    const QString text = QString::fromUtf8(name);
    if (!nameIsSafe(text))
        return EntryPath::Refused;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return EntryPath::NoFolder;

    // Walk the sub-folders one level at a time, so no folder is ever made through a
    // link that leads outside.
    QStringList parts = text.split(QLatin1Char('/'));
    const QString fileName = parts.takeLast();
    QString current = folder;
    for (const QString &part : qAsConst(parts)) {
        current += QLatin1Char('/') + part;
        const QFileInfo level(current);
        // Tested before exists(), which is false for a link whose target is gone; such a link has
        // an empty canonical path and is refused here instead of reaching mkdir.
        if (level.isSymLink()) {
            const QString resolved = level.canonicalFilePath();
            if (resolved.isEmpty() || !isInside(resolved, canonicalFolder))
                return EntryPath::Refused;
        } else if (!level.exists()) {
            if (!makeFolders || !QDir().mkdir(current))
                return EntryPath::NoFolder;
        }
        // Looks at the disk afresh after a possible mkdir, and also stops at a plain file standing
        // where a folder is needed.
        if (!QFileInfo(current).isDir())
            return EntryPath::NoFolder;
    }
    const QString parent = QFileInfo(current).canonicalFilePath();
    if (parent.isEmpty())
        return EntryPath::NoFolder;
    if (!isInside(parent, canonicalFolder))
        return EntryPath::Refused;
    // A link in the file's place is refused even when it points inside the folder, since writing
    // to it would change its target.
    if (QFileInfo(current + QLatin1Char('/') + fileName).isSymLink())
        return EntryPath::Refused;
    *path = folder + QLatin1Char('/') + text;
    return EntryPath::Ok;
}

QString canonicalFileTarget(const QString &path)
{
    const QFileInfo info(path);
    // Only the parent is resolved, so this also works for a file that does not exist yet, where
    // canonicalFilePath on the file itself would be empty.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? QString() : parent + QLatin1Char('/') + info.fileName();
}
