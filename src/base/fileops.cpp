// File and folder helpers.
#include "base/helpers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

bool copyFile(const QString &srcPath, const QString &destPath)
{
    QFile src(srcPath);
    if (!src.open(QIODevice::ReadOnly)) {
        qDebug().noquote().nospace() << "src file open failed " << src.fileName() << " "
                                     << src.errorString();
        return false;
    }
    QFile dest(destPath);
    if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote().nospace() << "dest file open failed" << " " << dest.fileName() << " "
                                     << dest.errorString();
        return false;
    }
    char block[1024];
    qint64 n;
    while ((n = src.read(block, sizeof block)) > 0)
        dest.write(block, n);
    src.close();
    dest.close();
    return true;
}

bool generateDirectorys(const QString &path)
{
    if (QDir(path).exists())
        return true;
    const QStringList parts = path.split(QLatin1Char('/'));
    QString partial;
    for (int i = 0; i < parts.size(); ++i) {
        partial = i == 0 ? parts.at(0) : partial + QLatin1Char('/') + parts.at(i);
        // The empty first level of an absolute path is the root.
        if (partial.isEmpty() || QDir(partial).exists())
            continue;
        if (!QDir().mkdir(partial)) {
            qDebug().noquote().nospace() << "generateDirectorys fail: " << partial << " "
                                         << QFileInfo(partial).absoluteFilePath();
            return false;
        }
    }
    return true;
}

namespace {

// Removes every entry of the folder, folders first; stops at the first that stays.
bool removeEntries(const QString &path)
{
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // A link is removed as a link: the folder it points to is never entered.
        const bool removed = !entry.isSymLink() && entry.isDir()
                                 ? removeDirRecursively(entry.absoluteFilePath())
                                 : QFile::remove(entry.filePath());
        if (!removed) {
            qDebug().noquote() << "remove dir fail: " + entry.absoluteFilePath();
            return false;
        }
    }
    return true;
}

bool isLinkToFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.isDir();
}

bool folderExists(const QString &path)
{
    if (QDir(path).exists())
        return true;
    qDebug().noquote() << "dir is not exist: " + path;
    return false;
}

} // namespace

// A path that is itself a link to a folder loses only the link: what it points to may
// lie anywhere and is not ours to delete.
bool removeDirRecursively(const QString &path)
{
    if (isLinkToFolder(path))
        return QFile::remove(path);
    if (!folderExists(path) || !removeEntries(path))
        return false;
    if (!QDir().rmdir(path)) {
        qDebug().noquote() << "remove dir fail: " + path;
        return false;
    }
    return true;
}

bool clearDirectory(const QString &path)
{
    if (isLinkToFolder(path))
        return QFile::remove(path);
    return folderExists(path) && removeEntries(path);
}

bool removeFileIfExists(const QString &path)
{
    if (QFile::exists(path))
        QFile::remove(path);
    return true;
}
