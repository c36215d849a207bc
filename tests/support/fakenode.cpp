/*
 * Plays a network node on one loopback address: it records the UDP datagrams and TCP bytes that
 * arrive and answers them as the test has set it up. The sockets live on a thread of the fake's
 * own, where the on... handlers run. Setters and getters run on the caller's thread and meet the
 * handlers only in the mutex-guarded part of Private, while work on sockets is passed over with
 * run(), which blocks until it is done. A setting is read when a datagram or connection arrives,
 * so it must be in place before the client acts. The decoders at the end split captured TCP
 * streams back into frames.
 */
#include "fakenode.h"

#include "loopbackguard.h"
#include "stallwait.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Little-endian writers and readers of the fake's own.
void setU32(QByteArray &b, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}

// Keeps the low 16 bits of v and drops the rest: 0x12345 is written as 45 23.
void setU16(QByteArray &b, int off, quint32 v)
{
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}

// Writes at most width - 1 bytes, so in a zeroed field the last byte stays NUL and ends the text.
// The cut counts UTF-8 bytes, not characters, so it can fall inside a multi-byte one. The buffer
// must already reach off + width.
void setText(QByteArray &b, int off, int width, const QString &text)
{
    const QByteArray t = text.toUtf8().left(width - 1);
    std::memcpy(b.data() + off, t.constData(), size_t(t.size()));
}

// Has no bounds check: the caller makes sure that off + 4 bytes exist. The cast to quint8 comes
// before the widening, otherwise a byte from 0x80 up could be sign-extended and set the higher
// bits of the result.
quint32 u32(const QByteArray &b, int off)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b[off + i])) << (8 * i);
    return v;
}

// A zeroed message: header {0, command, 0, size - 20, 0}.
QByteArray message(quint32 command, int size)
{
    QByteArray b(size, '\0');
    setU32(b, 4, command);
    setU32(b, 12, quint32(size - 20));
    return b;
}

} // namespace

bool FakeDatagram::isF5() const
{
    // The size test comes first because the index reads behind it need the bytes to exist. The
    // length byte is taken unsigned; a frame of 7 bytes must carry 2 in byte 3.
    return bytes.size() >= 5 && quint8(bytes[0]) == 0xF5 && quint8(bytes[bytes.size() - 1]) == 0x5F
           && bytes.size() == quint8(bytes[3]) + 5;
}

bool FakeDatagram::isJson() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A top-level array parses without error too, so the object test is what rules it out.
    return error.error == QJsonParseError::NoError && doc.isObject();
}

// Gives an empty object for bytes that are no JSON object, so value() on the result is harmless
// without asking isJson() first.
QJsonObject FakeDatagram::json() const
{
    return QJsonDocument::fromJson(bytes).object();
}

struct FakeNode::Private
{
    QString address;
    QThread thread;
    QObject *ctx = nullptr; // lives on thread; every socket is made and used there
    QElapsedTimer clock;

    // Guards the fields from info down to tcp. It is not recursive: code that holds it must not
    // call anything that locks it again. address is set before the thread starts and only read
    // afterwards, so it needs no lock.
    mutable QMutex mutex;
    FakeNodeInfo info;
    bool vencAnswer = false;
    bool binaryOn = true;
    bool keepDatagrams = true;
    int delayMs = 0;
    // Keyed by the reply's command, which is the request's plus one.
    QMap<quint32, int> replyLength;
    QString payloadIp;
    bool routeMode = false;
    QHostAddress routeAnswerIp;
    quint16 routeAnswerPort = 0;
    QHash<quint16, QPair<TcpAnswer, QByteArray>> tcpAnswers;
    QHash<quint16, QPair<TcpCut, int>> tcpCuts;
    QList<FakeDatagram> commands;
    QList<FakeDatagram> binary;
    // In order of acceptance, and only ever appended to: the socket handlers keep an index into
    // this list, so removing or reordering entries would make them write to the wrong connection.
    QList<FakeTcpConnection> tcp;

    // Thread-owned.
    QUdpSocket *cmdSocket = nullptr;
    QUdpSocket *binSocket = nullptr;
    QUdpSocket *answerSocket = nullptr;
    QList<QTcpServer *> servers;
    // Holds the full listener and the connection that fills it, both open until the destructor.
    QList<int> rawFds;

    // Runs f on the fake's thread and waits for it, so f may capture the caller's locals by
    // reference. Calling it from the fake's own thread would deadlock, and so would calling it
    // with the mutex held, since f or a handler queued before it may want the lock.
    template <typename F>
    void run(F f)
    {
        QMetaObject::invokeMethod(ctx, f, Qt::BlockingQueuedConnection);
    }

    FakeDatagram record(const QNetworkDatagram &dg) const
    {
        FakeDatagram r;
        r.msecs = clock.elapsed();
        r.source = QHostAddress(dg.senderAddress().toIPv4Address()).toString();
        r.port = quint16(dg.senderPort());
        r.bytes = dg.data();
        return r;
    }

    void onCommand()
    {
        // Drains the socket, because one readyRead can stand for several datagrams.
        while (cmdSocket->hasPendingDatagrams()) {
            const QNetworkDatagram dg = cmdSocket->receiveDatagram();
            if (!dg.isValid())
                break;
            const FakeDatagram r = record(dg);
            bool answer = false;
            FakeNodeInfo i;
            {
                // The datagram is stored before the answer goes out, so a client that holds the
                // answer can already find its request in commands(). The settings are copied here
                // to keep the sending outside the lock.
                QMutexLocker lock(&mutex);
                if (keepDatagrams)
                    commands.append(r);
                answer = vencAnswer;
                i = info;
            }
            if (!answer || !r.isJson() || r.json().value("cmd").toString() != QLatin1String("getvencattr"))
                continue;
            LoopbackGuard::require(dg.senderAddress());
            cmdSocket->writeDatagram(FakeNode::vencAttrAnswer(i), dg.senderAddress(), quint16(dg.senderPort()));
        }
    }

    void onBinary()
    {
        while (binSocket->hasPendingDatagrams()) {
            const QNetworkDatagram dg = binSocket->receiveDatagram();
            if (!dg.isValid())
                break;
            const FakeDatagram r = record(dg);
            bool on;
            int delay;
            QHostAddress to = dg.senderAddress();
            quint16 toPort = quint16(dg.senderPort());
            QUdpSocket *from = binSocket;
            {
                QMutexLocker lock(&mutex);
                if (keepDatagrams)
                    binary.append(r);
                on = binaryOn;
                delay = delayMs;
                // The listening socket may be bound to an address that is not the node's, so
                // routed answers leave from answerSocket, which is bound to the node's own.
                if (routeMode) {
                    to = routeAnswerIp;
                    toPort = routeAnswerPort;
                    from = answerSocket;
                }
            }
            // The request is already recorded here, so a node that is switched off still shows
            // what it was asked. Below 8 bytes the command word at offset 4 is not whole.
            if (!on || r.bytes.size() < 8)
                continue;
            const QByteArray reply = buildReply(u32(r.bytes, 4));
            if (reply.isEmpty())
                continue;
            LoopbackGuard::require(to);
            if (delay > 0)
                QTimer::singleShot(delay, ctx, [=] { from->writeDatagram(reply, to, toPort); });
            else
                from->writeDatagram(reply, to, toPort);
        }
    }

    // Uses no socket, only copies taken under the lock, so it can run on the fake's thread as well
    // as on the caller's.
    QByteArray buildReply(quint32 request) const
    {
        FakeNodeInfo i;
        QString ip;
        QMap<quint32, int> lengths;
        {
            QMutexLocker lock(&mutex);
            i = info;
            ip = payloadIp.isEmpty() ? address : payloadIp;
            lengths = replyLength;
        }
        QByteArray b = FakeNode::replyTo(request, i, ip);
        // For request 0x6598 the length set for 0x6599 applies. Cutting that reply from 485 to 100
        // bytes leaves its header's length word at 465, so the client sees a header that promises
        // more than arrives.
        const int length = lengths.value(request + 1, -1);
        if (!b.isEmpty() && length >= 0)
            b.resize(length); // zero-extends or cuts
        return b;
    }

    void onTcpConnection(QTcpServer *server, quint16 port)
    {
        while (QTcpSocket *s = server->nextPendingConnection()) {
            QPair<TcpAnswer, QByteArray> answer;
            int index;
            {
                QMutexLocker lock(&mutex);
                // The answer is fixed at accept time; a later setTcpAnswer reaches only
                // connections accepted after it.
                answer = tcpAnswers.value(port, qMakePair(TcpAnswer::Silence, QByteArray()));
                FakeTcpConnection c;
                c.port = port;
                c.source = QHostAddress(s->peerAddress().toIPv4Address()).toString();
                index = tcp.size();
                tcp.append(c);
            }
            auto markClosed = [this, index] {
                QMutexLocker lock(&mutex);
                tcp[index].closed = true;
            };
            if (answer.first == TcpAnswer::CloseAtOnce) {
                s->abort();
                // Marked by hand, as no disconnected handler is attached to this socket yet.
                markClosed();
                continue;
            }
            // contains() is needed beside value(): a port without a cut would give the default
            // pair, which equals StopReading after 0 bytes. A cut port never gets to the Bytes or
            // Split answer below, while CloseAtOnce above wins over a cut.
            bool hasCut;
            QPair<TcpCut, int> cut;
            {
                QMutexLocker lock(&mutex);
                hasCut = tcpCuts.contains(port);
                cut = tcpCuts.value(port);
            }
            if (hasCut) {
                watchCut(s, index, cut.first, cut.second);
                continue;
            }
            // One flag per connection, shared because a lambda's by-value captures are const. It
            // lets the answer go out once, however many pieces the client's data arrives in.
            auto answered = std::make_shared<bool>(false);
            QObject::connect(s, &QTcpSocket::readyRead, s, [=] {
                const QByteArray data = s->readAll();
                {
                    QMutexLocker lock(&mutex);
                    tcp[index].bytes.append(data);
                }
                if (*answered)
                    return;
                if (answer.first == TcpAnswer::Bytes) {
                    *answered = true;
                    s->write(answer.second);
                } else if (answer.first == TcpAnswer::Split) {
                    *answered = true;
                    // Rounds down: 5 bytes go out as 2 and then 3.
                    const int half = answer.second.size() / 2;
                    s->write(answer.second.left(half));
                    const QByteArray rest = answer.second.mid(half);
                    // With s as the timer's context the second half is dropped if the socket is
                    // destroyed first.
                    QTimer::singleShot(kSplitGapMs, s, [s, rest] { s->write(rest); });
                }
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, [=] {
                const QByteArray rest = s->readAll();
                // The last bytes and the closed flag are set under one lock, so whoever sees
                // closed also sees the complete capture.
                QMutexLocker lock(&mutex);
                tcp[index].bytes.append(rest);
                tcp[index].closed = true;
            });
        }
    }

    // Reads the first limit bytes of a connection, then stops reading (Qt's buffer and
    // the system's fill up, the client stalls) or resets it with RST.
    void watchCut(QTcpSocket *s, int index, TcpCut cut, int limit)
    {
        // Without this bound Qt would keep taking data from the system into its own buffer, and
        // the client's sends would not stall.
        s->setReadBufferSize(4096);
        // A fixed small system buffer: a stall is met after a few hundred KiB, whatever the
        // machine's buffer tuning.
        s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 65536);
        auto got = std::make_shared<int>(0);
        auto done = std::make_shared<bool>(false);
        QObject::connect(s, &QTcpSocket::readyRead, s, [=] {
            if (*done)
                return;
            // Never reads past the limit: with 6000 and a 4096-byte buffer, a first read of 4096
            // leaves at most 1904 for later ones. With limit 0 nothing is captured, and the cut
            // takes effect when the first data arrives.
            const QByteArray data = s->read(qMax(0, limit - *got));
            *got += data.size();
            {
                QMutexLocker lock(&mutex);
                tcp[index].bytes.append(data);
            }
            if (*got < limit)
                return;
            *done = true;
            if (cut == TcpCut::Reset) {
                // Linger on with a time of 0 makes the close send RST instead of FIN. It has to be
                // set before abort(), which gives up the descriptor.
                const linger hard{1, 0};
                ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                // Emits disconnected at once, and that handler below takes the mutex, so the lock
                // may only be taken after this call.
                s->abort();
                QMutexLocker lock(&mutex);
                tcp[index].closed = true;
            }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [=] {
            QMutexLocker lock(&mutex);
            tcp[index].closed = true;
        });
    }

    // A listener with backlog 0 whose one queue place a connection of the fake's own
    // takes: further connects get no answer to their SYN and really time out.
    bool backlogFull(quint16 port)
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        if (::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr) != 1)
            return false;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
        // Kept open on purpose: closing the listener or the filler would end the full state.
        rawFds.append(fd);
        // Non-blocking, so connect returns at once and the poll below limits the wait for the
        // handshake to 2 seconds.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        rawFds.append(filler);
        ::connect(filler, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        pollfd p{filler, POLLOUT, 0};
        // Writable without an error means the filler is connected and holds the queue place; only
        // then is the port reported as full.
        return ::poll(&p, 1, 2000) == 1 && !(p.revents & (POLLERR | POLLHUP));
    }
};

QString FakeNode::address(int block, int host)
{
    return QStringLiteral("127.0.%1.%2").arg(block).arg(host);
}

FakeNode::FakeNode(const QString &address, const FakeNodeInfo &info) : d(new Private)
{
    LoopbackGuard::require(address);
    d->address = address;
    d->info = info;
    // Address, info and clock are set before the thread starts, so it sees them without a lock. No
    // port is bound yet; that is left to the listen calls.
    d->clock.start();
    d->ctx = new QObject;
    d->ctx->moveToThread(&d->thread);
    d->thread.start();
}

FakeNode::~FakeNode()
{
    // Sockets must be deleted on the thread they live on, so this goes through run() while its
    // event loop still turns. Deleting a server also deletes the connections it accepted, which
    // are its children.
    d->run([this] {
        delete d->cmdSocket;
        delete d->binSocket;
        delete d->answerSocket;
        qDeleteAll(d->servers);
        for (int fd : d->rawFds)
            ::close(fd);
    });
    d->thread.quit();
    d->thread.wait();
    // Only after wait(): ctx belongs to the other thread and may be deleted from here once that
    // has finished.
    delete d->ctx;
}

QString FakeNode::ip() const
{
    return d->address;
}

void FakeNode::setInfo(const FakeNodeInfo &info)
{
    QMutexLocker lock(&d->mutex);
    d->info = info;
}

void FakeNode::setKeepDatagrams(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->keepDatagrams = on;
}

bool FakeNode::listenCommands(quint16 port)
{
    bool ok = false;
    d->run([&] {
        d->cmdSocket = new QUdpSocket;
        ok = d->cmdSocket->bind(QHostAddress(d->address), port);
        // Comes after bind, because the option needs an existing system socket. The larger buffer
        // holds a burst of commands until the thread gets to read it.
        d->cmdSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        QObject::connect(d->cmdSocket, &QUdpSocket::readyRead, d->ctx, [this] { d->onCommand(); });
    });
    return ok;
}

void FakeNode::setAnswerVencAttr(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->vencAnswer = on;
}

qint64 FakeNode::elapsedMs() const
{
    return d->clock.elapsed();
}

QList<FakeDatagram> FakeNode::commands() const
{
    QMutexLocker lock(&d->mutex);
    return d->commands;
}

// count is the total since the fake was made, not the number of new datagrams. With
// setKeepDatagrams off the total stands still, so waiting for more runs into the timeout.
bool FakeNode::waitCommands(int count, int timeoutMs) const
{
    return waitBeyondStalls([&] { return commands().size() >= count; }, timeoutMs);
}

bool FakeNode::listenBinary(quint16 port)
{
    bool ok = false;
    d->run([&] {
        d->binSocket = new QUdpSocket;
        ok = d->binSocket->bind(QHostAddress(d->address), port);
        QObject::connect(d->binSocket, &QUdpSocket::readyRead, d->ctx, [this] { d->onBinary(); });
    });
    return ok;
}

bool FakeNode::listenBinaryRoute(const QString &listenIp, quint16 listenPort, const QString &answerIp,
                                 quint16 answerPort)
{
    LoopbackGuard::require(listenIp);
    LoopbackGuard::require(answerIp);
    {
        QMutexLocker lock(&d->mutex);
        d->routeMode = true;
        d->routeAnswerIp = QHostAddress(answerIp);
        d->routeAnswerPort = answerPort;
    }
    bool ok = false;
    d->run([&] {
        // Made before binSocket, because in route mode onBinary sends through it. Port 0 lets the
        // system choose a free port.
        d->answerSocket = new QUdpSocket;
        ok = d->answerSocket->bind(QHostAddress(d->address), 0);
        d->binSocket = new QUdpSocket;
        // The share flags let several fakes listen on the same address and port. ok stands last so
        // that this bind runs even if the first one failed; both must succeed.
        ok = d->binSocket->bind(QHostAddress(listenIp), listenPort,
                                QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
             && ok;
        QObject::connect(d->binSocket, &QUdpSocket::readyRead, d->ctx, [this] { d->onBinary(); });
    });
    return ok;
}

void FakeNode::setBinaryAnswering(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->binaryOn = on;
}

void FakeNode::setReplyDelay(int ms)
{
    QMutexLocker lock(&d->mutex);
    d->delayMs = ms;
}

void FakeNode::setReplyLength(quint32 replyCommand, int length)
{
    QMutexLocker lock(&d->mutex);
    // 0 is a length of its own, not a reset: the reply becomes empty and onBinary then sends
    // nothing.
    if (length < 0)
        d->replyLength.remove(replyCommand);
    else
        d->replyLength.insert(replyCommand, length);
}

void FakeNode::setPayloadIp(const QString &ip)
{
    QMutexLocker lock(&d->mutex);
    d->payloadIp = ip;
}

QList<FakeDatagram> FakeNode::binaryRequests() const
{
    QMutexLocker lock(&d->mutex);
    return d->binary;
}

bool FakeNode::waitBinaryRequests(int count, int timeoutMs) const
{
    return waitBeyondStalls([&] { return binaryRequests().size() >= count; }, timeoutMs);
}

void FakeNode::sendVencAttrReport(const QString &ip, quint16 port, int tag, int param)
{
    FakeNodeInfo i;
    {
        QMutexLocker lock(&d->mutex);
        i = d->info;
    }
    // Bytes 28 to 35 and 48 to 59 stay zero; the header's length word is 40.
    QByteArray b = message(0x67BB, 60);
    setU32(b, 20, quint32(tag));
    setU32(b, 24, quint32(param));
    setU32(b, 36, quint32(i.mainWidth));
    setU32(b, 40, quint32(i.mainHeight));
    setU32(b, 44, quint32(i.mainFps));
    sendRaw(b, ip, port);
}

void FakeNode::sendRaw(const QByteArray &bytes, const QString &ip, quint16 port)
{
    LoopbackGuard::require(ip);
    d->run([&] {
        bool route;
        {
            QMutexLocker lock(&d->mutex);
            route = d->routeMode;
        }
        QUdpSocket *from = route ? d->answerSocket : d->binSocket;
        if (from) {
            from->writeDatagram(bytes, QHostAddress(ip), port);
            return;
        }
        // Without a binary socket a temporary one does the sending. Bound to the node's address,
        // it still shows the receiver the right source IP, with a port the system chose.
        QUdpSocket once;
        once.bind(QHostAddress(d->address), 0);
        once.writeDatagram(bytes, QHostAddress(ip), port);
    });
}

// Depends on its arguments alone. Each reply starts zeroed, so fields not written below read as 0,
// and its command is the request's plus one, as 0x5003 for 0x5002.
QByteArray FakeNode::replyTo(quint32 request, const FakeNodeInfo &i, const QString &ip)
{
    QByteArray b;
    const quint32 reply = request + 1;
    switch (request) {
    case 0x6598:
        b = message(reply, 485);
        setU32(b, 28, quint32(i.devType));
        setText(b, 34, 64, ip);
        setText(b, 226, 20, i.version);
        setText(b, 286, 64, i.mac);
        b[414] = char(i.devModel);
        b[415] = 3;
        // The id fills the last two of the 485 bytes, so the message cannot be made shorter
        // without moving it.
        setU16(b, 483, quint32(i.id));
        break;
    case 0x5002:
        b = message(reply, 152);
        setText(b, 20, 20, ip);
        setText(b, 40, 32, i.mac);
        setText(b, 72, 16, i.extra);
        setText(b, 88, 64, i.userName);
        break;
    case 0x679A:
    case 0x679C:
    case 0x7646: {
        // The three replies share their layout up to byte 151: a number from 1 to 3 at 20, the
        // address at 24, the MAC at 88. They differ in what follows and in total size: 204, 168 or
        // 161 bytes.
        const bool vi = request == 0x679A;
        b = message(reply, vi ? 204 : request == 0x679C ? 168 : 161);
        setU32(b, 20, vi ? 1 : request == 0x679C ? 2 : 3);
        setText(b, 24, 64, ip);
        setText(b, 88, 64, i.mac);
        if (vi) {
            setU32(b, 152, quint32(i.viChn));
            setU32(b, 156, quint32(i.viWidth));
            setU32(b, 160, quint32(i.viHeight));
            setU32(b, 164, quint32(i.viRate));
        } else if (request == 0x679C) {
            setU32(b, 152, quint32(i.voWidth));
            setU32(b, 156, quint32(i.voHeight));
            setU32(b, 160, quint32(i.voRate));
        } else {
            setU32(b, 152, quint32(i.inputChn));
            b[160] = char(i.inputState);
        }
        break;
    }
    case 0x7700:
        // A bare header, with 0 in its length word.
        b = message(reply, 20);
        break;
    default:
        return QByteArray();
    }
    return b;
}

QByteArray FakeNode::vencAttrAnswer(const FakeNodeInfo &i)
{
    QJsonArray streams;
    streams.append(QJsonObject{{"id", 0}, {"width", i.mainWidth}, {"height", i.mainHeight}, {"fps", i.mainFps}});
    streams.append(QJsonObject{{"id", 1}, {"width", i.subWidth}, {"height", i.subHeight}, {"fps", i.subFps}});
    const QJsonObject reply{{"cmd", "getvencattr"}, {"code", 0}, {"vencattr", streams}};
    // QJsonObject keeps its keys sorted, so a stream comes out as
    // {"fps":30,"height":1080,"id":0,"width":1920}, whatever the order above.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Works without any listening socket and takes no notice of setBinaryAnswering or setReplyDelay;
// the payload IP and reply length settings do apply.
QByteArray FakeNode::buildReply(quint32 requestCommand) const
{
    return d->buildReply(requestCommand);
}

bool FakeNode::listenTcp(quint16 port, TcpMode mode)
{
    if (mode == TcpMode::NotListening)
        return true; // connects are refused
    bool ok = false;
    d->run([&] {
        if (mode == TcpMode::BacklogFull) {
            ok = d->backlogFull(port);
            return;
        }
        auto *server = new QTcpServer;
        // Stored even if listen fails, so the destructor frees it in either case. Each call adds a
        // server, so one fake can serve several ports.
        d->servers.append(server);
        ok = server->listen(QHostAddress(d->address), port);
        // server and port are captured by value, since this handler outlives the call, unlike the
        // lambda around it.
        QObject::connect(server, &QTcpServer::newConnection, d->ctx,
                         [this, server, port] { d->onTcpConnection(server, port); });
    });
    return ok;
}

void FakeNode::setTcpAnswer(quint16 port, TcpAnswer answer, const QByteArray &bytes)
{
    QMutexLocker lock(&d->mutex);
    d->tcpAnswers.insert(port, qMakePair(answer, bytes));
}

// A cut stays with its port as long as the fake lives; a further call can only replace it.
void FakeNode::setTcpCut(quint16 port, TcpCut cut, int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->tcpCuts.insert(port, qMakePair(cut, bytes));
}

// A snapshot in order of acceptance, open connections included; their bytes and closed flag do not
// change in the copy.
QList<FakeTcpConnection> FakeNode::tcpConnections(quint16 port) const
{
    QMutexLocker lock(&d->mutex);
    QList<FakeTcpConnection> out;
    for (const FakeTcpConnection &c : d->tcp)
        if (c.port == port)
            out.append(c);
    return out;
}

bool FakeNode::waitTcpClosed(quint16 port, int count, int timeoutMs) const
{
    return waitBeyondStalls(
        [&] {
            int closed = 0;
            // Counts every closed connection since the fake was made, also those the fake ended
            // itself through CloseAtOnce or Reset.
            for (const FakeTcpConnection &c : tcpConnections(port))
                closed += c.closed ? 1 : 0;
            return closed >= count;
        },
        timeoutMs);
}

QList<FakeFileFrame> FakeNode::decodeFiles(const QByteArray &stream, bool *complete)
{
    QList<FakeFileFrame> out;
    int pos = 0;
    bool whole = true;
    while (pos < stream.size()) {
        // The header is 20 + 64 + 4 = 88 bytes. A 100-byte stream whose first frame has size 10
        // gives one frame of 98 bytes, and the 2 bytes left make it incomplete. An empty stream
        // counts as complete.
        if (stream.size() - pos < 88) {
            whole = false;
            break;
        }
        FakeFileFrame f;
        f.command = u32(stream, pos + 4);
        f.length = u32(stream, pos + 12);
        const QByteArray name = stream.mid(pos + 20, 64);
        // The name ends at its first NUL, or takes all 64 bytes if there is none.
        f.name = QString::fromUtf8(name.left(name.indexOf('\0') < 0 ? 64 : name.indexOf('\0')));
        f.size = u32(stream, pos + 84);
        // Compared as quint64, so a huge size in the header is not squeezed into an int. Passing
        // this test also means that the casts to int below keep the value.
        if (quint64(stream.size() - pos - 88) < f.size) {
            whole = false;
            break;
        }
        f.content = stream.mid(pos + 88, int(f.size));
        out.append(f);
        // The step follows the size word at 84; the header's length word is reported but not used
        // to find the next frame.
        pos += 88 + int(f.size);
    }
    if (complete)
        *complete = whole;
    return out;
}

QList<FakeBgFrame> FakeNode::decodeBackgroundFrames(const QByteArray &stream, bool *complete)
{
    QList<FakeBgFrame> out;
    int pos = 0;
    bool whole = true;
    while (pos < stream.size()) {
        // The size is tested first, as reading the mark needs 24 bytes. A wrong mark ends the
        // decoding like a cut frame does: the frames so far are returned and complete becomes
        // false.
        if (stream.size() - pos < 46 || u32(stream, pos + 20) != 0x33445566u) {
            whole = false;
            break;
        }
        FakeBgFrame f;
        // 16 bits, low byte first: 80 07 gives 0x0780, which is 1920.
        f.width = quint8(stream[pos + 29]) | (quint8(stream[pos + 30]) << 8);
        f.height = quint8(stream[pos + 31]) | (quint8(stream[pos + 32]) << 8);
        f.totalSize = u32(stream, pos + 33);
        f.index = u32(stream, pos + 37);
        f.last = quint8(stream[pos + 41]);
        const quint32 len = u32(stream, pos + 42);
        // The 46-byte header ends with this length, and it alone sets where the next frame starts;
        // totalSize is only passed on.
        if (quint64(stream.size() - pos - 46) < len) {
            whole = false;
            break;
        }
        f.data = stream.mid(pos + 46, int(len));
        out.append(f);
        pos += 46 + int(len);
    }
    if (complete)
        *complete = whole;
    return out;
}
