#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The rotating log file. When the log switch is on, start-up calls installLogHandler and
// every Qt message becomes one line of "Templog.log" in the log folder next to the
// executable; a file past 512,000 bytes is renamed after the current time, and rotated
// files older than 30 days are deleted, then the oldest ones while the log's own files
// hold more than the folder's bound ([log] max_folder_size of conf.ini). Lines alike (likeKind) that flood
// are summed up: at most kLikeLinesPerSecond of a kind and kLinesPerSecond in all are
// written whole each second, the rest counted in one summary line a second.

// Creates the log folder (every missing level), reads the folder's bound and installs
// logMessageHandler.
void installLogHandler();

// The process-wide message handler.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Appends the line the handler would write for the message to the current file (the
// folder made when missing), but never rotates: for a process that must not act on the
// file of another instance running from the same folder. No handler needs installing.
void appendLogLineWithoutRotation(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Writes the lines in order, each one whole with the log's empty context, past the rule
// that sums up lines that flood: for an account that must be read entire (what a close
// left unstored). The caller bounds how many. With the file log off they take Qt's
// message route like every other line.
void logWholeLines(QtMsgType type, const QStringList &lines);

// Deletes "*.log" files below the log folder whose last change lies more than 30
// calendar days back, then, while the log's own files (the current one and the rotated
// ones in the folder, by their names) hold more than the folder's bound, the oldest but
// the current one, with one line saying what they held and what is left. Other files are
// neither counted nor removed by the bound; the largest of them is named in a line, once.
// Run after each rotation.
void removeOldLogs();

// The eight-character level name of a message type (the same names serve the log tap,
// whose level numbers 0 to 4 match QtMsgType); empty for an unknown level.
QString logLevelName(int level);

namespace LogFile {

// Size past which the current file is rotated.
constexpr qint64 kRotateSize = 512000;
// Rotated files older than this many calendar days are deleted.
constexpr int kKeepDays = 30;
// The folder's bound when the setting is missing, 0 or not a number, and its least.
constexpr qint64 kDefaultMaxFolderBytes = 268435456;
constexpr qint64 kMinFolderBytes = 1048576;
// Lines written whole each second: of one kind, and of all kinds together.
constexpr int kLikeLinesPerSecond = 10;
constexpr int kLinesPerSecond = 100;
// Kinds of line told apart at a time, and the characters of a message that make a kind.
constexpr int kMaxKinds = 256;
constexpr int kKindLength = 40;

// The folder's bound in bytes; set (0 or below: the default; at least kMinFolderBytes)
// by installLogHandler, or by a test.
qint64 maxFolderBytes();
void setMaxFolderBytes(qint64 bytes);
// Writes at once the summaries of lines still held back (at exit).
void finishHeldLines();

// The log folder: "tarvoxen_log" in the executable's folder unless a test set another.
QString folder();
// The current log file inside the folder.
QString currentFile();

// Test seams: another log folder (empty restores the default) and another clock for the
// line times, the rotated names and "today" (empty restores the local clock).
void setFolderForTesting(const QString &folder);
void setClockForTesting(std::function<QDateTime()> clock);

} // namespace LogFile
