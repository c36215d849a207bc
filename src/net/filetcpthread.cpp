#include "net/filetcpthread.h"

#include "net/netmsgheader.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>

#include <cstring>

namespace {

QByteArray nameFor(quint32 command)
{
    return command == FileMsgHeader::kCmdPicture ? QByteArrayLiteral("logo.jpg") : QByteArrayLiteral("osd.bmp");
}

// Reads exactly size bytes unless the file ends or fails first; the count read.
qint64 readPiece(QFile &file, char *dest, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(dest + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

QByteArray FileMsgHeader::encode(quint32 command, const QByteArray &name, quint32 fileSize)
{
    // Built in a fixed block first: the compiler cannot see a resized QByteArray's size.
    char block[kSize] = {};
    const QByteArray head = NetMsgHeader::encode(command, fileSize + kTrailerSize);
    std::memcpy(block, head.constData(), NetMsgHeader::kSize);
    const QByteArray text = name.left(kNameSize - 1);
    std::memcpy(block + kNameOffset, text.constData(), static_cast<size_t>(text.size()));
    qToLittleEndian<quint32>(fileSize, block + kFileSizeOffset);
    return QByteArray(block, kSize);
}

FileTcpJob FileTcpJob::make(quint32 command, const QString &path)
{
    FileTcpJob job;
    job.command = command;
    const QByteArray utf8 = path.toUtf8().left(kPathCopy);
    std::memcpy(job.path, utf8.constData(), static_cast<size_t>(utf8.size()));
    return job;
}

QString FileTcpJob::pathText() const
{
    return QString::fromUtf8(path, static_cast<int>(strnlen(path, kPathSize)));
}

FileTcpThread::FileTcpThread() : NodeTcpWorker("FileTcpThread::run() exit--------->") {}

FileTcpThread::~FileTcpThread()
{
    // Owners stop the worker first; a forgotten stop must not leave the loop running on
    // a deleted queue.
    StopThread();
}

void FileTcpThread::addFile(const FileTcpJob &job)
{
    QMutexLocker lock(&m_queueLock);
    m_queue.append(job);
    m_queueChanged.wakeAll();
}

bool FileTcpThread::takeJobLocked()
{
    if (m_queue.isEmpty())
        return false;
    m_current = m_queue.takeFirst();
    return true;
}

void FileTcpThread::clearJobsLocked()
{
    m_queue.clear();
}

FileTcpThread::Step FileTcpThread::handleJob(const QString &ip, int port)
{
    const FileTcpJob job = m_current;
    if (!isConnected() && !connectNode(ip, port))
        return connectFailed();

    QFile file(job.pathText());
    if (!file.open(QIODevice::ReadOnly)) {
        // The connection stays open for the next job.
        QThread::msleep(kIdleWaitMs);
        return Step::NextJob;
    }
    if (job.command != FileMsgHeader::kCmdPicture && job.command != FileMsgHeader::kCmdBitmap) {
        closeLink();
        return Step::NextJob;
    }

    const qint64 size = file.size();
    bool ok = false;
    if (static_cast<quint64>(size) > FileMsgHeader::kMaxFileSize) {
        qWarning().noquote() << "FileTcpThread: file too large for the file header:" << file.fileName()
                             << size << "bytes";
    } else {
        ok = sendFile(job.command, file, size);
    }
    emit finish(ok);
    file.close();
    closeLink();
    return Step::NextJob;
}

bool FileTcpThread::sendFile(quint32 command, QFile &file, qint64 size)
{
    if (!m_socket->waitWritable(kWritableTimeoutMs))
        return false;
    const QByteArray header = FileMsgHeader::encode(command, nameFor(command), static_cast<quint32>(size));
    if (m_socket->writeAll(header.constData(), header.size()) != header.size())
        return false;

    QByteArray piece(kPieceSize, '\0');
    qint64 left = size;
    while (left > 0) {
        // A stop while a large file goes out ends the file here, not after its last byte.
        if (!isRunningFlag())
            return false;
        const int want = static_cast<int>(qMin<qint64>(left, kPieceSize));
        // A file that shrank since its size was taken would leave the node waiting for
        // bytes the header promised.
        if (readPiece(file, piece.data(), want) != want)
            return false;
        int notSent = 0;
        if (m_socket->writeWithWait(piece.constData(), want, notSent) != want)
            return false;
        left -= want;
    }
    return true;
}
