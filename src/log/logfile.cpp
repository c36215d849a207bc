#include "log/logfile.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "base/logtext.h"
#include "log/floodlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QHash>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <memory>

namespace {

struct LogFileState
{
    // Recursive: something the handler calls might log on the same thread.
    QRecursiveMutex mutex;
    QString folder;
    std::function<QDateTime()> clock;
    qint64 maxFolderBytes = LogFile::kDefaultMaxFolderBytes;
    // Lines alike, by kind (likeKind), each summed up once it floods; the kinds seen
    // lately only. `other` takes every line past the whole lines of a second.
    QHash<QString, std::shared_ptr<FloodLog>> kinds;
    std::shared_ptr<FloodLog> other;
    qint64 second = -1;     // the second the count below belongs to
    int wholeThisSecond = 0;
};

// Set while logWholeLines hands its lines to Qt: the handler writes them whole.
thread_local bool t_wholeLines = false;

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
qint64 nowMs()
{
    return now().toMSecsSinceEpoch();
}

QString defaultFolder()
{
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tarvoxen_log");
}

// Appends one formatted line to the current file; with `rotate`, rotates and trims the
// folder when the file has grown past the size. The state's mutex is held.
void appendLine(const QString &line, bool rotate);

// What makes lines alike: the level and the message's first characters, each run of
// digits as one '#' (an id, an address or a size differs from line to line, the words
// and keys around it do not).
QString likeKind(int type, const QString &message)
{
    QString kind = QString::number(type) + QLatin1Char('|');
    bool inDigits = false;
    for (const QChar c : message) {
        if (kind.size() >= LogFile::kKindLength)
            break;
        if (c.isDigit()) {
            if (!inDigits)
                kind += QLatin1Char('#');
            inDigits = true;
            continue;
        }
        inDigits = false;
        kind += c;
    }
    return kind;
}

// The flood summary of one kind writes formatted lines of its level.
std::shared_ptr<FloodLog> floodLogFor(LogFileState &s, int type, int burst)
{
    return std::make_shared<FloodLog>(&nowMs, [&s, type](const QString &text) {
        QString message = text;
        while (message.endsWith(QLatin1Char('\n')))
            message.chop(1);
        ++s.wholeThisSecond;
        appendLine(QStringLiteral("%1 | %6 | %2:%3, %4 | %5\n")
                       .arg(logLevelName(type), QString(), QStringLiteral("0"), QString(), message,
                            now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                   true);
    }, burst);
}

// Writes the summaries held back whose second is over. The state's mutex is held.
void flushKinds(LogFileState &s)
{
    for (auto it = s.kinds.begin(); it != s.kinds.end();) {
        it.value()->flush();
        // A kind quiet for a second is forgotten.
        if (it.value()->quiet())
            it = s.kinds.erase(it);
        else
            ++it;
    }
    if (s.other)
        s.other->flush();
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
    s.kinds.clear();
    s.other.reset();
    s.second = -1;
}

qint64 maxFolderBytes()
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.maxFolderBytes;
}

void setMaxFolderBytes(qint64 bytes)
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    s.maxFolderBytes = bytes <= 0 ? kDefaultMaxFolderBytes : std::max(bytes, kMinFolderBytes);
}

void finishHeldLines()
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    for (const auto &kind : qAsConst(s.kinds))
        kind->finish();
    if (s.other)
        s.other->finish();
}

} // namespace LogFile

void installLogHandler()
{
    const QString folder = LogFile::folder();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    LogFile::setMaxFolderBytes(readIntSetting(passwordKeySettingsPath(), QStringLiteral("/log/max_folder_size")));
    qInstallMessageHandler(logMessageHandler);
    // What a flood held back when the program ends is still written.
    static bool once = false;
    if (!once) {
        once = true;
        qAddPostRoutine(&LogFile::finishHeldLines);
    }
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogFileState &s = state();
    // One writer at a time: two threads crossing the size limit together would otherwise
    // rename twice or interleave their lines.
    QMutexLocker lock(&s.mutex);
    if (LogFile::currentFile().isEmpty())
        return;
    // Lines with a source position, and an account logWholeLines writes, are written as
    // they are; the program's other lines are summed up when alike ones flood, or when
    // more than a second's share of lines of any kind come.
    if (context.file || context.line || context.function || t_wholeLines) {
        appendLine(QStringLiteral("%1 | %6 | %2:%3, %4 | %5\n")
                       .arg(logLevelName(type), QString::fromUtf8(context.file), QString::number(context.line),
                            QString::fromUtf8(context.function), message,
                            now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                   true);
        return;
    }
    const qint64 second = nowMs() / 1000;
    if (second != s.second) {
        // A new second: the summaries held back are written, the count starts again.
        s.second = second;
        flushKinds(s);
        s.wholeThisSecond = 0;
    }
    if (s.wholeThisSecond >= LogFile::kLinesPerSecond) {
        if (!s.other)
            s.other = floodLogFor(s, QtWarningMsg, 1);
        s.other->report(QStringLiteral("lines of several kinds, the latest: ") + message);
        return;
    }
    const QString kind = likeKind(type, message);
    auto found = s.kinds.find(kind);
    if (found == s.kinds.end()) {
        if (s.kinds.size() >= LogFile::kMaxKinds) {
            if (!s.other)
                s.other = floodLogFor(s, QtWarningMsg, 1);
            s.other->report(QStringLiteral("lines of several kinds, the latest: ") + message);
            return;
        }
        found = s.kinds.insert(kind, floodLogFor(s, type, LogFile::kLikeLinesPerSecond));
    }
    found.value()->report(message);
}

void logWholeLines(QtMsgType type, const QStringList &lines)
{
    t_wholeLines = true;
    const QMessageLogger logger;
    for (const QString &line : lines) {
        switch (type) {
        case QtDebugMsg:
            logger.debug("%s", qUtf8Printable(line));
            break;
        case QtInfoMsg:
            logger.info("%s", qUtf8Printable(line));
            break;
        case QtCriticalMsg:
            logger.critical("%s", qUtf8Printable(line));
            break;
        default:
            logger.warning("%s", qUtf8Printable(line));
            break;
        }
    }
    t_wholeLines = false;
}

namespace {

void appendLine(const QString &line, bool rotate)
{
    const QString path = LogFile::currentFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8());
    const qint64 size = file.size();
    file.close();

    if (!rotate || !existed || size <= LogFile::kRotateSize)
        return;
    // Fails when a file of this second already exists: the lines stay in the current
    // file and a message in a later second tries again.
    const QString rotated = LogFile::folder() + QLatin1Char('/')
        + now().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".log");
    if (file.rename(rotated))
        removeOldLogs();
}

} // namespace

namespace {

// The program's own files: the current one and those it rotated, which lie in the log
// folder itself under a 14-digit name. The folder's bound counts and removes only these;
// anything else there (another program's file, an operator's copy) is not the log's to
// judge by size.
bool isOwnLog(const QFileInfo &info, const QString &folder, const QString &current)
{
    static const QRegularExpression rotated(QStringLiteral("^[0-9]{14}\\.log$"));
    if (info.absoluteFilePath() == current)
        return true;
    return info.absolutePath() == folder && rotated.match(info.fileName()).hasMatch();
}

// Other programs' files named in a line already: each only once.
QSet<QString> &namedForeignFiles()
{
    static QSet<QString> *named = new QSet<QString>;
    return *named;
}

QString warningLine(const QString &message)
{
    return QStringLiteral("%1 | %2 | :0,  | %3\n")
        .arg(logLevelName(QtWarningMsg), now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), message);
}

} // namespace

void removeOldLogs()
{
    const QString folder = LogFile::folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QDate today = now().date();
    const QString ownFolder = QFileInfo(folder).absoluteFilePath();
    const QString current = QFileInfo(LogFile::currentFile()).absoluteFilePath();
    // No symbolic links: neither linked files nor linked folders are touched.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    QVector<QFileInfo> kept;
    qint64 total = 0;
    qint64 foreignBytes = 0;
    int foreignFiles = 0;
    QFileInfo largestForeign;
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const bool log = info.fileName().endsWith(QLatin1String(".log"), Qt::CaseInsensitive);
        if (log && info.lastModified().date().daysTo(today) > LogFile::kKeepDays && QFile::remove(info.filePath()))
            continue;
        if (!isOwnLog(info, ownFolder, current)) {
            ++foreignFiles;
            foreignBytes += info.size();
            if (foreignFiles == 1 || info.size() > largestForeign.size())
                largestForeign = info;
            continue;
        }
        total += info.size();
        if (info.absoluteFilePath() != current)
            kept.append(info);
    }
    if (foreignFiles > 0 && !namedForeignFiles().contains(largestForeign.absoluteFilePath())) {
        namedForeignFiles().insert(largestForeign.absoluteFilePath());
        appendLine(warningLine(QStringLiteral("log: the log folder also holds %1 files of %2 bytes that are not the "
                                              "log's own, which its bound neither counts nor removes; the largest, "
                                              "%3 bytes: %4")
                                   .arg(foreignFiles)
                                   .arg(foreignBytes)
                                   .arg(largestForeign.size())
                                   .arg(escapedForLog(largestForeign.filePath().toUtf8()))),
                   false);
    }
    // The folder's size bound: the oldest files go first (the file being written stays).
    const qint64 bound = LogFile::maxFolderBytes();
    if (total <= bound)
        return;
    std::sort(kept.begin(), kept.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.filePath() < b.filePath();
    });
    const qint64 before = total;
    int removed = 0;
    for (const QFileInfo &info : qAsConst(kept)) {
        if (total <= bound)
            break;
        if (QFile::remove(info.filePath())) {
            total -= info.size();
            ++removed;
        }
    }
    appendLine(warningLine(QStringLiteral("log: the log's own files held %1 bytes, above its bound of %2; the %3 "
                                          "oldest are removed, %4 bytes of them are left")
                               .arg(before)
                               .arg(bound)
                               .arg(removed)
                               .arg(total)),
               false);
}

void appendLogLineWithoutRotation(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogFileState &s = state();
    QMutexLocker lock(&s.mutex);
    const QString folder = LogFile::folder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // One multi-argument arg(): a "%1" inside the message stays as it is.
    appendLine(QStringLiteral("%1 | %6 | %2:%3, %4 | %5\n")
                   .arg(logLevelName(type), QString::fromUtf8(context.file), QString::number(context.line),
                        QString::fromUtf8(context.function), message,
                        now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
               false);
}
