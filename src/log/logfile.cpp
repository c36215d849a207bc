#include "log/logfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct LogFileState
{
    // Recursive: something the handler calls might log on the same thread.
    QRecursiveMutex mutex;
    QString folder;
    std::function<QDateTime()> clock;
};

// Never destroyed: messages can still arrive while static objects are torn down.
LogFileState &state()
{
    static LogFileState *s = new LogFileState;
    return *s;
}

QDateTime now()
{
    LogFileState &s = state();
    return s.clock ? s.clock() : QDateTime::currentDateTime();
}

// Empty before the application object exists (asking for the executable's folder then
// would itself log a warning).
QString defaultFolder()
{
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tarvoxen_log");
}

// Appends the message's line to the current file: the file's size after it, or -1 when
// nothing was written; existed tells whether the file was there before. The caller holds
// the mutex.
qint64 appendLine(QtMsgType type, const QMessageLogContext &context, const QString &message, const QDateTime &time,
                  bool *existed)
{
    // One multi-argument arg(): a "%1" inside the message stays as it is.
    const QString line = QStringLiteral("%1 | %6 | %2:%3, %4 | %5\n")
                             .arg(logLevelName(type), QString::fromUtf8(context.file),
                                  QString::number(context.line), QString::fromUtf8(context.function),
                                  message, time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const QString path = LogFile::currentFile();
    if (path.isEmpty())
        return -1;
    QFile file(path);
    *existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return -1;
    file.write(line.toUtf8());
    const qint64 size = file.size();
    file.close();
    return size;
}

} // namespace

QString logLevelName(int level)
{
    static const char *const names[] = {"Debug   ", "Warning ", "Critical", "Fatal   ", "Info    "};
    if (level < 0 || level >= int(sizeof names / sizeof names[0]))
        return QString();
    return QString::fromLatin1(names[level]);
}

namespace LogFile {

QString folder()
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.folder.isEmpty())
        s.folder = defaultFolder();
    return s.folder;
}

QString currentFile()
{
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/Templog.log");
}

void setFolderForTesting(const QString &folder)
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    s.folder = folder;
}

void setClockForTesting(std::function<QDateTime()> clock)
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    s.clock = std::move(clock);
}

} // namespace LogFile

void installLogHandler()
{
    const QString folder = LogFile::folder();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    qInstallMessageHandler(logMessageHandler);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogFileState &s = state();
    // One writer at a time: two threads crossing the size limit together would otherwise
    // rename twice or interleave their lines.
    QMutexLocker lock(&s.mutex);

    const QDateTime time = now();
    bool existed = false;
    const qint64 size = appendLine(type, context, message, time, &existed);
    if (!existed || size <= LogFile::kRotateSize)
        return;
    QFile file(LogFile::currentFile());
    // Fails when a file of this second already exists: the lines stay in the current
    // file and a message in a later second tries again.
    const QString rotated = LogFile::folder() + QLatin1Char('/')
        + time.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".log");
    if (file.rename(rotated))
        removeOldLogs();
}

void removeOldLogs()
{
    const QString folder = LogFile::folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QDate today = now().date();
    // No symbolic links: neither linked files nor linked folders are touched.
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.lastModified().date().daysTo(today) > LogFile::kKeepDays)
            QFile::remove(info.filePath());
    }
}

void appendLogLineWithoutRotation(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    const QString folder = LogFile::folder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    bool existed = false;
    appendLine(type, context, message, now(), &existed);
}

