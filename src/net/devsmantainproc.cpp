/*
 * Runs request cycles over UDP, with one thread sending and one receiving on the same socket.
 * runCycle puts a message in the ring and wakes both workers; the send worker copies the target
 * list and sends at the pace AnswerWindow allows, while the receive worker passes datagrams to the
 * subclass's handleReply until a stretch of silence ends the cycle. The workers see each other
 * only through the atomics in PollFlow, and the send worker's mutex guards the targets. The
 * subclasses just build a request and turn answers into signals. Their destructors must call
 * shutdown first.
 */
#include "net/devsmantainproc.h"

#include "net/nodeprotocol.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint16 kBinaryPort = 7000;
constexpr quint16 kCommandPort = 6004;

// Queued signals copy their arguments through the meta-type system, which finds a type by the name
// in the signal's signature. Without these names startSend and signalAllEncAttrReturn could not
// cross threads. Registering again is harmless.
void registerQueuedTypes()
{
    qRegisterMetaType<_TMSGQueue<TMsgBuf> *>("_TMSGQueue<TMsgBuf>*");
    qRegisterMetaType<AllVencAttrNode>("AllVencAttrNode");
}

} // namespace

// Allows one answer for each 2048 bytes, but at least 16: 8388608 bytes give 4096, 212992 give
// 104, and anything below 32768 gives 16.
int AnswerWindow::capacityFor(int receiveBuffer)
{
    constexpr int kAnswerCost = 2048;
    return std::max(16, receiveBuffer / kAnswerCost);
}

// Starting from the current count keeps answers read in earlier cycles from freeing places in this
// window.
AnswerWindow::AnswerWindow(int capacity, int ageMs, quint64 answersRead)
    : m_capacity(capacity), m_ageMs(ageMs), m_seen(answersRead)
{
}

int AnswerWindow::room(quint64 answersRead, qint64 nowMs, bool readerIdle)
{
    // Answers are not matched to their requests: each frees the oldest place.
    for (; m_seen < answersRead; ++m_seen) {
        // Late or unasked datagrams can outnumber the open requests. They still advance m_seen, so
        // they are not credited to requests sent later.
        if (!m_outstanding.empty())
            m_outstanding.pop_front();
    }
    // Send times are in order, so the loop can end at the first young one. With an age of 100 and
    // requests sent at 0 and 40, a call at 120 drops the first and keeps the second.
    while (readerIdle && !m_outstanding.empty() && nowMs - m_outstanding.front() >= m_ageMs)
        m_outstanding.pop_front();
    return m_capacity - int(m_outstanding.size());
}

UDPSendWork::UDPSendWork(MyUdpSocket *socket, std::vector<QString> *ipList, PollFlow *flow,
                         const DevsMantainTiming &timing)
    : m_socket(socket), m_ipList(ipList), m_flow(flow), m_slotWaitMs(timing.slotWaitMs),
      m_answerAgeMs(timing.answerAgeMs)
{
}

void UDPSendWork::doSendWrok(_TMSGQueue<TMsgBuf> *pMsgQueue)
{
    m_running = true;
    // The receive worker counts a cycle's closing silence only once its sends ended.
    const auto ended = qScopeGuard([this] { --m_flow->sendsPending; });
    TMsgBuf msg;
    std::vector<QString> targets;
    {
        // Held only to take the message and the list as it stands: the paced sends
        // below leave the GUI thread free to change the list meanwhile.
        QMutexLocker lock(&m_mutex);
        // runCycle pushes before it emits startSend, so the message is normally there already. The
        // wait is short because addIp and the other list calls block on this mutex meanwhile.
        if (!pMsgQueue || !pMsgQueue->take(msg, m_slotWaitMs))
            return;
        targets = *m_ipList;
    }
    if (m_socket->handle() < 0)
        return; // nothing could go out
    const quint16 port = msg.flag == 0 ? kBinaryPort : kCommandPort;
    // Keeps sendTo within msg.data whatever length the message claims.
    const int length = int(std::min<quint32>(msg.length, TMsgBuf::kCapacity));
    AnswerWindow window(AnswerWindow::capacityFor(m_socket->receiveBuffer()), m_answerAgeMs,
                        m_flow->answersRead.load());
    QElapsedTimer clock;
    clock.start();
    size_t next = 0;
    while (m_running && next < targets.size()) {
        // The waiting flag alone is not enough: a datagram may have arrived before the reader woke
        // up. hasPending covers that moment, so old requests are not given up while an answer lies
        // unread.
        const bool readerIdle = m_flow->readerWaiting.load() && !m_socket->hasPending();
        const int room = window.room(m_flow->answersRead.load(), clock.elapsed(), readerIdle);
        if (room <= 0) {
            QThread::msleep(1);
            continue;
        }
        // Sends one batch, with the stop flag tested before each send. With room for 104 and 250
        // targets, 104 go out first and the rest follow as answers or age free places.
        for (int i = 0; i < room && next < targets.size() && m_running; ++i, ++next) {
            m_socket->sendTo(msg.data, length, targets[next], port);
            window.sent(clock.elapsed());
        }
    }
}

UDPRecvWork::UDPRecvWork(MyUdpSocket *socket, Handler handler, PollFlow *flow, int waitMs, int idleRounds)
    : m_socket(socket), m_handler(std::move(handler)), m_flow(flow), m_waitMs(waitMs), m_idleRounds(idleRounds)
{
}

// Ends after m_idleRounds empty waits in a row, by default 40 waits of 50 ms, or about 2 s of
// silence. Any readable datagram starts the count again.
void UDPRecvWork::recvMsg()
{
    int idle = 0;
    while (m_running) {
        // True only around the wait, so while a handler is busy the send worker does not let
        // requests expire.
        m_flow->readerWaiting = true;
        const bool readable = m_socket->waitReadable(m_waitMs);
        m_flow->readerWaiting = false;
        if (readable) {
            if (m_beforeRead)
                m_beforeRead();
            QByteArray datagram;
            QString sender;
            quint16 port = 0;
            // Over 1024 bytes the socket drops it; the cycle goes on either way.
            const bool read = m_socket->recvFrom(datagram, sender, port) > 0;
            // Counted even when the read failed or the datagram was dropped, so that the send
            // worker gets a place back for it.
            ++m_flow->answersRead;
            if (read && !datagram.isEmpty())
                m_handler(datagram, sender);
            idle = 0;
        } else if (m_flow->sendsPending.load() > 0 && m_socket->handle() >= 0) {
            // Paced sends may outlast the silence that ends a cycle: it counts after them.
            idle = 0;
        } else if (++idle >= m_idleRounds) {
            break;
        }
    }
    // Also reached after stop(), not only after silence.
    emit finish();
}

UdpPollProc::UdpPollProc(const DevsMantainTiming &timing, QObject *parent) : QObject(parent)
{
    // Must come before the first queued signal is emitted.
    registerQueuedTypes();
    m_socket.setReceiveBuffer(timing.recvBufferBytes);
    // The handler calls a virtual method on the receive thread. Neither thread starts until
    // runCycle, by which time the subclass is constructed.
    m_recvWork = new UDPRecvWork(
        &m_socket, [this](const QByteArray &datagram, const QString &sender) { handleReply(datagram, sender); },
        &m_flow, timing.recvWaitMs, timing.recvIdleRounds);
    m_sendWork = new UDPSendWork(&m_socket, &m_ipList, &m_flow, timing);
    m_recvThread = new QThread;
    m_sendThread = new QThread;
    // The workers have no parent, since an object with a parent cannot change threads; shutdown
    // deletes them instead. Their slots, once connected, are run by the event loops of these
    // threads.
    m_recvWork->moveToThread(m_recvThread);
    m_sendWork->moveToThread(m_sendThread);
    connect(m_recvWork, &UDPRecvWork::finish, this, &UdpPollProc::finish);
    connect(this, &UdpPollProc::startRecv, m_recvWork, &UDPRecvWork::recvMsg);
    connect(this, &UdpPollProc::startSend, m_sendWork, &UDPSendWork::doSendWrok);
}

UdpPollProc::~UdpPollProc()
{
    shutdown();
}

void UdpPollProc::shutdown()
{
    // The subclass destructor has normally done the work already, so the base destructor's call
    // returns here.
    if (!m_sendThread)
        return;
    // The flags come first because quit() only ends an event loop, which cannot happen until the
    // running slot returns. Without them wait() could last for the rest of a cycle.
    m_sendWork->stop();
    m_recvWork->stop();
    m_sendThread->quit();
    m_sendThread->wait();
    m_recvThread->quit();
    m_recvThread->wait();
    delete m_sendThread;
    delete m_recvThread;
    m_sendThread = m_recvThread = nullptr;
    m_recvWork->disconnect();
    m_sendWork->disconnect();
    // Both threads have ended by now, so the workers can be deleted from this one.
    delete m_recvWork;
    delete m_sendWork;
    m_recvWork = nullptr;
    m_sendWork = nullptr;
    m_ipList.clear();
    m_ipSet.clear();
}

// List and set change under one lock and must hold the same addresses. The list keeps the order of
// adding, which is the order of sending; a repeated address is ignored.
void UdpPollProc::addIp(const QString &ip)
{
    QMutexLocker lock(&m_sendWork->mutex());
    if (!m_ipSet.contains(ip)) {
        m_ipSet.insert(ip);
        m_ipList.push_back(ip);
    }
}

void UdpPollProc::clearIpList()
{
    QMutexLocker lock(&m_sendWork->mutex());
    m_ipList.clear();
    m_ipSet.clear();
}

std::vector<QString> UdpPollProc::ipList()
{
    QMutexLocker lock(&m_sendWork->mutex());
    return m_ipList;
}

UdpPollProc::Targets UdpPollProc::targets()
{
    QMutexLocker lock(&m_sendWork->mutex());
    return {m_ipList, m_ipSet};
}

// Takes effect from the next message taken: a send in progress works on its own copy of the list.
void UdpPollProc::setTargets(const Targets &targets)
{
    QMutexLocker lock(&m_sendWork->mutex());
    m_ipList = targets.list;
    m_ipSet = targets.set;
}

void UdpPollProc::runCycle(const QByteArray &message, quint32 flag)
{
    // Nothing is queued for an oversized message, so no finish follows either.
    if (message.size() > TMsgBuf::kCapacity)
        return;
    TMsgBuf msg;
    msg.length = quint32(message.size());
    msg.flag = flag;
    std::memcpy(msg.data, message.constData(), size_t(message.size()));
    {
        QMutexLocker lock(&m_sendWork->mutex());
        m_queue.push(msg);
    }
    // Raised before either worker is woken; otherwise the receive worker could count silence
    // before the sends began. doSendWrok lowers it once for each startSend.
    ++m_flow.sendsPending;
    // The signals are queued, so on the first cycle they wait until the thread's event loop runs.
    // Later calls of start() find the thread running and do nothing.
    emit startSend(&m_queue);
    m_sendThread->start();
    emit startRecv();
    m_recvThread->start();
}

DevsMantainProc *DevsMantainProc::instance()
{
    static DevsMantainProc *self = new DevsMantainProc;
    return self;
}

DevsMantainProc::DevsMantainProc(const DevsMantainTiming &timing, QObject *parent) : UdpPollProc(timing, parent)
{
}

DevsMantainProc::~DevsMantainProc()
{
    shutdown();
}

void DevsMantainProc::queryOnline()
{
    runCycle(NodeProtocol::buildOnlineCheck(), 0);
}

void DevsMantainProc::queryInputState()
{
    runCycle(NodeProtocol::buildInputStateRequest(QString::fromLatin1(NodeProtocol::kWildcardIp),
                                                  QString::fromLatin1(NodeProtocol::kWildcardMac)),
             0);
}

// An input state carries its address inside the reply, while an on-line answer is reported under
// the sender's address, which DevsMantain looks up in its node list. Other kinds are ignored.
void DevsMantainProc::handleReply(const QByteArray &datagram, const QString &sender)
{
    const NodeProtocol::NodeReply reply = NodeProtocol::readReply(datagram);
    if (reply.kind == NodeProtocol::NodeReply::InputState)
        emit signalReturn(reply.ip, reply.state);
    else if (reply.kind == NodeProtocol::NodeReply::Online)
        emit signalOnlineReturn(sender);
}

DevsMantainJsonProc *DevsMantainJsonProc::instance()
{
    static DevsMantainJsonProc *self = new DevsMantainJsonProc;
    return self;
}

DevsMantainJsonProc::DevsMantainJsonProc(const DevsMantainTiming &timing, QObject *parent)
    : UdpPollProc(timing, parent)
{
}

DevsMantainJsonProc::~DevsMantainJsonProc()
{
    shutdown();
}

// The compact text is 21 bytes, and flag 1 makes the send worker choose the JSON port.
void DevsMantainJsonProc::queryEncoderAttr()
{
    const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("getvencattr")}};
    runCycle(QJsonDocument(request).toJson(QJsonDocument::Compact), 1);
}

// A datagram that is no usable attribute answer still shows that its sender is up, so those paths
// emit signalOnlineReturn instead.
void DevsMantainJsonProc::handleReply(const QByteArray &datagram, const QString &sender)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        emit signalOnlineReturn(sender);
        return;
    }
    const QJsonObject obj = doc.object();
    const QJsonValue code = obj.value(QLatin1String("code"));
    const QJsonValue cmd = obj.value(QLatin1String("cmd"));
    const QJsonValue streams = obj.value(QLatin1String("vencattr"));
    if ((code.isDouble() && code.toDouble() != 0) || !cmd.isString()
        || cmd.toString() != QLatin1String("getvencattr") || !streams.isArray()) {
        emit signalOnlineReturn(sender);
        return;
    }
    AllVencAttrNode node;
    bool found = false;
    for (const QJsonValue &value : streams.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject s = value.toObject();
        const QJsonValue id = s.value(QLatin1String("id"));
        const QJsonValue width = s.value(QLatin1String("width"));
        const QJsonValue height = s.value(QLatin1String("height"));
        const QJsonValue fps = s.value(QLatin1String("fps"));
        // An incomplete entry is skipped without spoiling the others.
        if (!id.isDouble() || !width.isDouble() || !height.isDouble() || !fps.isDouble())
            continue;
        found = true;
        // With a default of -1, an id such as 0.5 matches neither stream; the plain default of 0
        // would take it for the main one. Entries with other ids set found but fill nothing.
        if (id.toInt(-1) == 0) {
            node.width = width.toInt();
            node.height = height.toInt();
            node.fps = fps.toInt();
        } else if (id.toInt(-1) == 1) {
            node.sub_width = width.toInt();
            node.sub_height = height.toInt();
            node.sub_rate = fps.toInt();
        }
    }
    if (!found) {
        emit signalOnlineReturn(sender);
        return;
    }
    // The address is the datagram's sender, not a field of the JSON, and onEncoderSourceAttr finds
    // the source by it. The named array keeps the bytes alive for the copy.
    const QByteArray ip = sender.toLatin1();
    std::strncpy(node.ip, ip.constData(), sizeof node.ip - 1);
    emit signalAllEncAttrReturn(node);
}
