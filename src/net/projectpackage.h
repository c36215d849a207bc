#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The project package pushed to TCP 8861: a 76-byte header, then `packetSize` bytes
// holding `count` file entries back to back. All integers are i32 little-endian.

struct PackProjectName
{
    static constexpr int kSize = 76;
    static constexpr int kNameSize = 64;

    char name[kNameSize + 1] = {}; // one more byte, so the text always ends
    qint32 type = 0;
    qint32 count = 0;
    qint32 packetSize = 0;

    // Reads the header from data, which holds at least kSize bytes.
    static PackProjectName read(const char *data);
};

// One file entry: 4 reserved bytes, name[64], length, then length bytes of data.
struct PackageEntry
{
    static constexpr int kHeaderSize = 72;

    QByteArray name;    // up to the first zero byte of the field
    int dataOffset = 0; // from the start of the package (header included)
    int length = 0;
};

// Reads the header's count entries from package (header plus packetSize bytes). False,
// with why set, when the header's sizes are negative or an entry header or its data runs
// past the bytes received; then nothing may be written.
bool readPackageEntries(const QByteArray &package, const PackProjectName &header,
                        QVector<PackageEntry> &entries, QString &why);

enum class EntryPath {
    Ok,          // path is where the data go
    Refused,     // the name is unsafe or leads out of the folder or through a link
    NoFolder,    // the entry's folder is missing and could not be made
};

// Resolves an entry name below folder (which exists). Names that are empty, ".", "..",
// absolute, carry a ".." part, a drive prefix ("C:") or a control character are refused;
// so is a name whose folder, links resolved, lies outside folder, and one whose file is a
// link. With makeFolders the name's missing sub-folders are made (none outside folder).
// path receives folder + "/" + name.
EntryPath resolvePackageEntry(const QString &folder, const QByteArray &name, bool makeFolders,
                              QString *path);

// path's parent folder with links resolved, plus "/" and its file name; empty when
// the parent folder does not exist.
QString canonicalFileTarget(const QString &path);
