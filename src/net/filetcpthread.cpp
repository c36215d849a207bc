#include "net/filetcpthread.h"

#include "net/netmsgheader.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>

#include <cstring>

namespace {

// A send that makes no progress for this long fails the file, so a node that stops
// reading cannot hold the worker (and an owner's StopThread) for ever.
constexpr qint64 kSendTimeoutUs = 3000000;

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

FileTcpThread::FileTcpThread() : m_socket(new MyTcpSocket) {}

FileTcpThread::~FileTcpThread()
{
    // Owners stop the worker first; a forgotten stop must not leave the loop running on
    // a deleted socket.
    StopThread();
    delete m_socket;
}

void FileTcpThread::setHost(const QString &ip, int port)
{
    QMutexLocker lock(&m_queueLock);
    m_ip = ip;
    m_port = port;
}

void FileTcpThread::setFinishWhenEmpty(int value)
{
    m_finishWhenEmpty.store(value);
}

void FileTcpThread::addFile(const FileTcpJob &job)
{
    QMutexLocker lock(&m_queueLock);
    m_queue.append(job);
    m_queueChanged.wakeAll();
}

void FileTcpThread::StartThread()
{
    m_running.store(true);
    start(QThread::InheritPriority);
}

void FileTcpThread::StartThread(const QString &ip, int port)
{
    setHost(ip, port);
    StartThread();
}

void FileTcpThread::StopThread()
{
    m_running.store(false);
    {
        QMutexLocker lock(&m_queueLock);
        m_queue.clear();
        m_queueChanged.wakeAll();
    }
    if (m_started.load() || !isFinished()) {
        quit();
        wait();
    }
}

void FileTcpThread::run()
{
    while (m_running.load()) {
        m_started.store(true);
        FileTcpJob job;
        QString ip;
        int port = 0;
        bool finished = false;
        {
            QMutexLocker lock(&m_queueLock);
            if (m_queue.isEmpty()) {
                if (m_finishWhenEmpty.load() == 1) {
                    finished = true;
                } else {
                    // Wakes early when a job is added or the worker is stopped.
                    m_queueChanged.wait(&m_queueLock, kIdleWaitMs);
                    continue;
                }
            } else {
                job = m_queue.takeFirst();
                ip = m_ip;
                port = m_port;
            }
        }
        if (finished) {
            emit finish(false);
            break;
        }
        if (handleJob(job, ip, port) == Step::LeaveLoop)
            break;
    }
    closeLink();
    m_running.store(false);
    m_started.store(false);
    qDebug("FileTcpThread::run() exit--------->");
}

FileTcpThread::Step FileTcpThread::handleJob(const FileTcpJob &job, const QString &ip, int port)
{
    if (!m_connected.load() && !connectNode(ip, port)) {
        if (m_finishWhenEmpty.load() == 1) {
            emit finish(false);
            return Step::LeaveLoop;
        }
        return Step::NextJob;
    }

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

bool FileTcpThread::connectNode(const QString &ip, int port)
{
    m_socket->createSocket(ip, port);
    if (!m_socket->connectWithTimeout(kConnectTimeoutMs)) {
        closeLink();
        return false;
    }
    m_socket->setSendTimeout(kSendTimeoutUs);
    m_connected.store(true);
    return true;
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
        if (!m_running.load())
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

void FileTcpThread::closeLink()
{
    m_connected.store(false);
    m_socket->close();
}
