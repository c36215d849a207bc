#pragma once

#include "net/nodetcpworker.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QFile;

// The 88-byte header in front of every file sent over TCP to a node or a management
// node: the 20-byte NetMsgHeader {0, command, 0, size + 68, 0}, the file name in 64
// zero-padded bytes, then the file size.
struct FileMsgHeader
{
    static constexpr int kSize = 88;
    static constexpr int kNameOffset = 20;
    static constexpr int kNameSize = 64;
    static constexpr int kFileSizeOffset = 84;
    // Bytes of the name and size fields, counted in the length word with the file.
    static constexpr quint32 kTrailerSize = 68;
    // Largest file whose length word (size + 68) still fits 32 bits.
    static constexpr quint64 kMaxFileSize = 0xFFFFFFFFull - kTrailerSize;

    static constexpr quint32 kCmdCaption = 0x6800;
    static constexpr quint32 kCmdBitmap = 0x6802;
    static constexpr quint32 kCmdPicture = 0x6804;
    static constexpr quint32 kCmdDatabase = 0x68A0;

    // The header bytes; name is cut to 63 bytes of UTF-8 so it stays zero-terminated.
    // fileSize must not exceed kMaxFileSize.
    static QByteArray encode(quint32 command, const QByteArray &name, quint32 fileSize);
};

// One queued file of a FileTcpThread. Callers zero the record and copy at most 255 bytes
// of the path; make() does both.
struct FileTcpJob
{
    static constexpr int kPathSize = 260;
    static constexpr int kPathCopy = 255;

    quint32 command = 0;        // FileMsgHeader::kCmdPicture or kCmdBitmap
    char path[kPathSize] = {};  // local path, zero-terminated UTF-8

    static FileTcpJob make(quint32 command, const QString &path);
    QString pathText() const;
};

// Puts local picture files onto one node: every queued file goes over its own TCP
// connection, behind a FileMsgHeader, and each outcome is reported through finish().
// The worker only speaks; it reads nothing back from the node (recvData is never
// emitted).
//
// Owners: construct, connect finish, addFile each job, setHost(node, 9720),
// setFinishWhenEmpty(1), StartThread. In the slot: disconnect, StopThread, release.
// With finish-when-empty 1 the signals are one finish per file that was sent (or tried),
// then one final finish(false) when the queue is empty; a failed connect gives a single
// finish(false) instead and leaves the rest of the queue for StopThread to drop.
class FileTcpThread : public NodeTcpWorker
{
    Q_OBJECT
public:
    // Bytes read from the file and handed to the socket at a time.
    static constexpr int kPieceSize = 64 * 1024;

    FileTcpThread();
    // Owners call StopThread first; a worker still running is stopped here before its
    // queue goes.
    ~FileTcpThread() override;

    using NodeTcpWorker::setHost;
    using NodeTcpWorker::StartThread;
    // Appends a copy; accepted whether or not the worker runs.
    void addFile(const FileTcpJob &job);

protected:
    bool takeJobLocked() override;
    void clearJobsLocked() override;
    Step handleJob(const QString &ip, int port) override;

private:
    bool sendFile(quint32 command, QFile &file, qint64 size);

    QVector<FileTcpJob> m_queue;
    FileTcpJob m_current; // the job handleJob works on
};
