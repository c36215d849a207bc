/*
 * Runs one transfer per doWork() call: it sets up the socket, pushes, fetches, or asks for the
 * node's version first and fetches only when that is newer, then emits one result and closes. Each
 * path is a chain of steps in which 0 means go on and another value becomes the result: 1 for a
 * link or reply that failed, 2 for a refusal or broken reply, 3 for trouble with the file. The
 * peer's address and paths are shared under m_peerLock and copied out before use. A fetched file
 * lands in the temporary path, and its checked copy then waits in m_received.
 */
#include "net/syncfilework.h"

#include "base/helpers.h"
#include "base/crypto.h"
#include "core/uidata.h"
#include "db/dbfilereplace.h"
#include "net/filetcpthread.h"
#include "net/netmsgheader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QtEndian>

#include <cerrno>
#include <memory>
#include <new>

namespace {

constexpr quint32 kCmdPush = FileMsgHeader::kCmdDatabase; // 0x68A0
// Byte offsets of two little-endian 32-bit fields in the 20-byte header: bytes 8 to 11 and bytes
// 12 to 15.
constexpr int kStatusOffset = 8;
constexpr int kLengthOffset = 12;

// Errors that leave the connection usable, so the caller goes back to its wait. errno must be read
// straight after the failed read, before another call can change it.
bool retryable(int err)
{
    return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

} // namespace

SyncFileWork::SyncFileWork(const SyncLinkTiming &timing) : m_timing(timing)
{
}

SyncFileWork::~SyncFileWork() = default;

qint64 SyncFileWork::maxFileSize()
{
    const int configured = readIntSetting(passwordKeySettingsPath(), QStringLiteral("/database/max_size"));
    // 500000000 is used as it stands; 0, a negative number or 2000000000 gives 1073741824.
    return configured > 0 && configured < kDefaultMaxFileSize ? configured : kDefaultMaxFileSize;
}

std::unique_ptr<SQLiteDB::DatabaseReplacement> SyncFileWork::takeReceivedFile()
{
    return m_received.take();
}

void SyncFileWork::setPeer(const QString &ip, int port, const QString &dbPath, const QString &tempPath)
{
    // All four change under one lock, so a reader cannot pair a new address with an old port.
    QMutexLocker lock(&m_peerLock);
    m_ip = ip;
    m_port = port;
    m_dbPath = dbPath;
    m_tempPath = tempPath;
}

QJsonObject SyncFileWork::versionQuery()
{
    return QJsonObject{{"cmd", "getsysconfig"}, {"key", "db_version"}, {"msgtype", 1}, {"name", "sys_setting"}};
}

int SyncFileWork::parseVersionReply(const QByteArray &body, quint32 localVersion)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return 1;
    const QJsonObject obj = doc.object();
    // A missing key reads as undefined, which is no string, so it is refused here too.
    for (const char *key : {"cmd", "name", "key", "value"}) {
        if (!obj.value(QLatin1String(key)).isString())
            return 1;
    }
    // Only a numeric code other than 0 marks an error; a reply without a code passes.
    const QJsonValue code = obj.value(QLatin1String("code"));
    if (code.isDouble() && code.toDouble() != 0)
        return 1;
    if (obj.value("cmd").toString() != QLatin1String("getsysconfig")
        || obj.value("name").toString() != QLatin1String("sys_setting")
        || obj.value("key").toString() != QLatin1String("db_version"))
        return 1;
    bool ok = false;
    // The version travels as decimal text. Text that is no number counts as version 0, which is
    // never above the local one, so it ends in 99. With local version 11, "12" gives 0 and "11"
    // gives 99.
    qint64 version = obj.value("value").toString().toLongLong(&ok, 10);
    if (!ok)
        version = 0;
    return version > qint64(localVersion) ? 0 : 99;
}

int SyncFileWork::answerResult(const char *answer)
{
    return qFromLittleEndian<quint32>(answer + kStatusOffset) == 0 ? 0 : 2;
}

quint32 SyncFileWork::announcedFileSize(const char *header)
{
    return qFromLittleEndian<quint32>(header + FileMsgHeader::kFileSizeOffset);
}

int SyncFileWork::versionReplyLength(const char *header)
{
    // The bound is checked while the value is still unsigned, so the cast to int cannot overflow.
    // 10485760 is still accepted, 10485761 is not.
    const quint32 length = qFromLittleEndian<quint32>(header + kLengthOffset);
    return length == 0 || length > quint32(kVersionReplyBound) ? -1 : int(length);
}

void SyncFileWork::doWork(int mode)
{
    // Set anew for each transfer, because recvDBFile() clears it when it ends.
    m_run.store(true);
    QString ip;
    int port = 0;
    {
        // Copied out so that the lock is not held during the transfer and setPeer() need not wait
        // for it.
        QMutexLocker lock(&m_peerLock);
        ip = m_ip;
        port = m_port;
    }
    m_socket.createSocket(ip, port);
    if (mode == 0) {
        const int result = push();
        emit signalSendWorkState(result);
    } else {
        const int result = mode == 1 ? fetch() : conditionalFetch();
        emit signalRecvWorkState(result);
    }
    m_socket.close();
}

// A partial write counts as failure: the caller gives the transfer up instead of sending the rest
// later.
bool SyncFileWork::sendWhole(const QByteArray &bytes, int waitMs)
{
    return m_socket.waitWritable(waitMs) && m_socket.writeAll(bytes.constData(), bytes.size()) == bytes.size();
}

bool SyncFileWork::connectNode()
{
    if (!m_socket.connectWithTimeout(m_timing.connectTimeoutMs))
        return false;
    // Writable means room for some bytes, not for a whole piece: a node that stops
    // reading must not hold a send (and the peer's removal waiting for it) for ever.
    m_socket.setSendTimeout(qint64(m_timing.fileWaitMs) * 1000);
    return true;
}

bool SyncFileWork::connectAndSend(const QByteArray &request)
{
    return connectNode() && sendWhole(request, m_timing.fileWaitMs);
}

// Answers and headers are read whole however the node's bytes were cut into segments:
// a short receive waits for the rest instead of failing a good transfer.
bool SyncFileWork::receiveExactly(char *dest, int size, int waitMs)
{
    int have = 0;
    while (have < size) {
        // The wait starts afresh for each part: 20 bytes arriving as 8 and 12 may take up to twice
        // waitMs.
        if (!m_socket.waitReadable(waitMs))
            return false;
        const int n = m_socket.read(dest + have, size - have);
        if (n > 0) {
            have += n;
            continue;
        }
        // Zero means the node closed the connection, so errno is consulted only for a negative
        // result.
        if (n < 0 && retryable(errno))
            continue;
        return false;
    }
    return true;
}

int SyncFileWork::readAnswer()
{
    char answer[NetMsgHeader::kSize];
    if (!receiveExactly(answer, sizeof answer, m_timing.fileWaitMs))
        return 1;
    return answerResult(answer);
}

int SyncFileWork::push()
{
    // The node has to agree before any file data goes out: the bare command with length 0 is sent
    // first, and only a status of 0 in the answer lets the file header and its data follow.
    if (!connectAndSend(NetMsgHeader::encode(kCmdPush, 0)))
        return 1;
    const int answer = readAnswer();
    if (answer != 0)
        return answer;
    return sendDBFile();
}

int SyncFileWork::sendDBFile()
{
    QString path;
    {
        QMutexLocker lock(&m_peerLock);
        path = m_dbPath;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("文件打开失败");
        return 3;
    }
    const qint64 size = file.size();
    // Checked before the size is narrowed to the 32 bits passed to the header.
    if (quint64(size) > FileMsgHeader::kMaxFileSize)
        return 3;
    const QByteArray header =
        FileMsgHeader::encode(kCmdPush, QFileInfo(path).fileName().toUtf8(), static_cast<quint32>(size));
    if (!sendWhole(header, m_timing.fileSendWaitMs))
        return 3;
    // Pieces end after a newline byte or at the piece size, whichever comes first; only
    // the announced size goes out, should the file grow meanwhile.
    char piece[kPieceSize + 1];
    qint64 sent = 0;
    while (sent < size) {
        const qint64 want = qMin<qint64>(kPieceSize, size - sent);
        // readLine() stores a zero byte after the data and counts it in its limit, hence want + 1
        // here and the extra byte in piece. A file of 25000 bytes without newlines goes out as
        // 10240, 10240 and 4520 bytes.
        const qint64 n = file.readLine(piece, want + 1);
        // The file ended before the announced size, for example because it was shortened
        // meanwhile; the node has been promised more, so the push fails.
        if (n <= 0)
            return 3;
        // fromRawData() does not copy: piece must stay unchanged until sendWhole() returns.
        if (!sendWhole(QByteArray::fromRawData(piece, int(n)), m_timing.fileSendWaitMs))
            return 3;
        sent += n;
    }
    return 0;
}

bool SyncFileWork::sendDBFileRequest()
{
    return sendWhole(NetMsgHeader::encode(kCmdFileRequest, 0), m_timing.fileWaitMs);
}

int SyncFileWork::fetch()
{
    if (!connectNode())
        return 1;
    return requestFile();
}

int SyncFileWork::requestFile()
{
    if (!sendDBFileRequest())
        return 1;
    const int answer = readAnswer();
    if (answer != 0)
        return answer;
    return recvDBFile() ? prepareReceivedFile() : 3;
}

int SyncFileWork::prepareReceivedFile()
{
    QString ip, path;
    {
        QMutexLocker lock(&m_peerLock);
        ip = m_ip;
        path = m_tempPath;
    }
    // Copying and checking a large file takes seconds: here, not on the GUI thread, which
    // only renames the checked copy.
    QString problem;
    if (!m_received.prepare(
            std::make_unique<SQLiteDB::DatabaseReplacement>(SQLiteDB::mainDatabasePath(), SQLiteDB::DbSchema::Main),
            [&path](SQLiteDB::DatabaseReplacement &file) { return file.prepareFrom(path); }, &problem)) {
        // Result 3 also stands for other file errors, so only this line tells why the copy was
        // refused.
        qWarning().noquote() << QStringLiteral("SyncFileWork: database file from %1 refused: %2").arg(ip, problem);
        return 3;
    }
    return 0;
}

bool SyncFileWork::recvDBFile()
{
    m_socket.setRecvBufferSize(kRecvBufferSize);

    char header[FileMsgHeader::kSize];
    if (!receiveExactly(header, sizeof header, m_timing.fileWaitMs))
        return false;
    const quint32 size = announcedFileSize(header);
    if (size == 0)
        return false;

    QString ip, path;
    {
        QMutexLocker lock(&m_peerLock);
        ip = m_ip;
        path = m_tempPath;
    }
    // Refused before anything is written: a size no database of ours reaches, or one the
    // disk cannot take twice (the received file and its copy beside the main file).
    const qint64 cap = maxFileSize();
    if (qint64(size) > cap) {
        qWarning().noquote() << QStringLiteral("SyncFileWork: database file from %1 refused: %2 bytes announced, the limit is %3")
                                    .arg(ip)
                                    .arg(size)
                                    .arg(cap);
        return false;
    }
    // The user folder may not exist yet on a fresh installation.
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // For a folder whose volume cannot be determined this is -1, which the next check refuses as
    // well.
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    if (available < 2 * qint64(size)) {
        qWarning().noquote() << QStringLiteral("SyncFileWork: database file from %1 refused: %2 bytes announced, %3 bytes free")
                                    .arg(ip)
                                    .arg(size)
                                    .arg(available);
        return false;
    }
    // Truncation comes after all the checks above, so a refused transfer leaves an earlier
    // temporary file as it was.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug("文件打开失败");
        return false;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPieceSize]);
    if (!buffer) {
        qDebug("malloc fail");
        return false;
    }

    quint32 received = 0;
    // stop() is noticed between pieces, not inside one.
    while (received < size && m_run.load()) {
        if (!m_socket.waitReadable(m_timing.fileWaitMs))
            break;
        // The last piece is cut to what is missing, so nothing beyond the announced size is read
        // from the link.
        const int want = int(qMin<quint32>(kPieceSize, size - received));
        // A node that stalls inside a piece ends the transfer after one wait.
        if (!receiveExactly(buffer.get(), want, m_timing.fileWaitMs))
            break;
        received += quint32(want);
        qDebug() << "RecvDBFile " << 0 << size << received;
        // A short write, as on a full disk, leaves the file too small, and the size check at the
        // end reports it.
        if (file.write(buffer.get(), want) != want)
            break;
    }
    m_run.store(false);
    file.flush();
    file.close();
    // Timeout, stop and write error all leave the loop the same way, so the size on disk decides.
    // The file has to be flushed and closed first, or bytes still in QFile's buffer would be
    // missing from it. A stop after the last piece does not discard a complete file.
    return QFileInfo(path).size() == qint64(size);
}

int SyncFileWork::readVersionReply(QByteArray &body)
{
    char header[NetMsgHeader::kSize];
    if (!receiveExactly(header, sizeof header, m_timing.fileWaitMs))
        return 1;
    const int length = versionReplyLength(header);
    if (length < 0)
        return 2;
    // A body that does not start in time gives 1, like a missing header; once it has started, a
    // break gives 2.
    if (!m_socket.waitReadable(m_timing.fileWaitMs))
        return 1;
    body.resize(length);
    int have = 0;
    int quietMs = 0;
    while (have < length) {
        // Short waits let stop() take effect early, while quietMs adds them up to the longer
        // limit. With waits of 100 ms and a limit of 1000 ms, the tenth quiet wait in a row ends
        // the reply.
        if (!m_socket.waitReadable(m_timing.bodyWaitMs)) {
            quietMs += m_timing.bodyWaitMs;
            // A node that stops sending ends the reply instead of holding the worker.
            if (!m_run.load() || quietMs >= m_timing.fileWaitMs)
                return 2;
            continue;
        }
        const int n = m_socket.read(body.data() + have, length - have);
        if (n > 0) {
            have += n;
            // Only unbroken silence counts, so a slow node that keeps sending is not cut off.
            quietMs = 0;
            continue;
        }
        if (n < 0 && retryable(errno))
            continue;
        return 2;
    }
    return 0;
}

int SyncFileWork::conditionalFetch()
{
    if (!connectAndSend(SyncFrame::build(versionQuery())))
        return 1;
    QByteArray body;
    const int read = readVersionReply(body);
    if (read != 0)
        return read;
    const int verdict = parseVersionReply(body, UIData::instance()->getDbVersion());
    // The file is requested on the connection the version query opened; connecting again is not
    // needed.
    return verdict != 0 ? verdict : requestFile();
}
