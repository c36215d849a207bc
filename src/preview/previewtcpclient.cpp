#include "preview/previewtcpclient.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Set by tests on the GUI thread while no receiver runs.
PreviewTcpClient::Timing g_timing;

quint32 readU32(const char *p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p));
}

quint16 readU16(const char *p)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p));
}

} // namespace

PreviewTcpClient::Timing PreviewTcpClient::timing()
{
    return g_timing;
}

void PreviewTcpClient::setTiming(const Timing &timing)
{
    g_timing = timing;
}

int PreviewTcpClient::bodyCapacity(int streamType)
{
    if (streamType == 0)
        return 1572824;
    if (streamType == 1)
        return 614360;
    return 204760;
}

QByteArray PreviewTcpClient::request(int streamType)
{
    // Built in a fixed block: writing through QByteArray::data() makes the optimiser warn.
    std::array<uchar, kRequestSize> block{};
    uchar *p = block.data();
    qToLittleEndian<quint32>(kRequestMagic, p);
    qToLittleEndian<quint32>(0xA001, p + 4); // open preview stream
    qToLittleEndian<quint32>(12, p + 12);    // length of what follows offset 20
    qToLittleEndian<quint32>(streamType == 0 ? 0 : streamType == 1 ? 1 : 2, p + 24);
    return QByteArray(reinterpret_cast<const char *>(block.data()), int(block.size()));
}

PreviewTcpClient::PreviewTcpClient(const QString &ip, int streamType, QObject *parent)
    : PreviewReceiver(ip, streamType, parent), m_capacity(bodyCapacity(streamType))
{
    // Large buffers absorb the bursts of key pictures.
    if (streamType == 0)
        m_socket.setRecvBufferSize(2097152);
    else if (streamType == 1)
        m_socket.setRecvBufferSize(1048576);
    m_frame.reset(new char[size_t(kHeaderSize) + size_t(m_capacity)]);
}

PreviewTcpClient::~PreviewTcpClient()
{
    stopReceiver();
    wait();
}

void PreviewTcpClient::pause(int ms)
{
    pauseWhileRunning(ms, g_timing.pauseStepMs);
}

void PreviewTcpClient::reset()
{
    m_socket.close();
    m_connected = false;
    m_gateOpen = false;
    m_silence = 0;
}

bool PreviewTcpClient::connectAndRequest()
{
    m_socket.createSocket(address(), kPort);
    if (!m_socket.connectWithTimeout(g_timing.connectTimeoutMs)) {
        pause(g_timing.retryPauseMs);
        m_socket.close();
        pause(g_timing.retryPauseMs);
        return false;
    }
    m_socket.setKeepAlive(true);
    m_socket.setRecvTimeout(3000000);
    const QByteArray req = request(streamType());
    // Always through the socket's own sends: they never raise SIGPIPE when the encoder
    // has closed first.
    if (m_socket.writeAll(req.constData(), req.size()) != req.size()) {
        m_socket.close();
        pause(g_timing.retryPauseMs);
        pause(g_timing.retryPauseMs);
        return false;
    }
    m_connected = true;
    m_gateOpen = false;
    m_silence = 0;
    return true;
}

bool PreviewTcpClient::readHeader()
{
    // Read in steps as it comes; a step that brings nothing fails, so a stalled or
    // half-sent header never holds the link for long.
    int got = 0;
    int steps = 0;
    while (got < kHeaderSize) {
        if (!m_running.load() || ++steps > g_timing.headerStepLimit)
            return false;
        if (!m_socket.waitReadable(g_timing.headerStepMs))
            return false;
        const int n = m_socket.read(m_frame.get() + got, kHeaderSize - got);
        if (n > 0) {
            got += n;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return false;
    }
    return readU32(m_frame.get()) == kHeaderMagic;
}

bool PreviewTcpClient::readBody(int size)
{
    char *body = m_frame.get() + kHeaderSize;
    int got = 0;
    QElapsedTimer sinceData;
    sinceData.start();
    while (got < size) {
        if (!m_running.load())
            return false;
        if (!m_socket.waitReadable(g_timing.bodyWaitMs)) {
            // An encoder that stops inside a picture is dropped after as long as the
            // socket's receive time-out, as a blocking read would have been.
            if (!m_socket.isConnected() || sinceData.elapsed() >= g_timing.bodyStallMs)
                return false;
            continue;
        }
        const int n = m_socket.read(body + got, size - got);
        if (n > 0) {
            got += n;
            sinceData.restart();
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return false;
    }
    return true;
}

void PreviewTcpClient::run()
{
    const QByteArray ip = address().toLocal8Bit();
    while (m_running.load()) {
        if (!m_connected) {
            connectAndRequest();
            continue;
        }
        if (!m_socket.waitReadable(g_timing.dataWaitMs)) {
            if (m_socket.isConnected() && m_silence <= g_timing.silenceLimit) {
                ++m_silence;
                continue;
            }
            reset();
            continue;
        }
        if (!readHeader()) {
            qDebug("disconnect doRecvHead :%s  \n", ip.constData());
            reset();
            pause(g_timing.retryPauseMs);
            continue;
        }
        const char *head = m_frame.get();
        // Unsigned: a size with the top bit set must fail the capacity test, not pass
        // it as a negative number.
        const quint32 size = readU32(head + 16);
        if (size > quint32(m_capacity)) {
            qDebug("disconnect doRecvBody frmSize error :%s  \n", ip.constData());
            reset();
            pause(g_timing.retryPauseMs);
            continue;
        }
        if (!readBody(int(size))) {
            qDebug("disconnect doRecvBody error :%s  \n", ip.constData());
            reset();
            pause(g_timing.retryPauseMs);
            continue;
        }
        // Any whole picture counts as traffic, also one dropped while paused: a paused
        // link must never be taken for a silent one.
        m_silence = 0;
        if (m_paused.load()) {
            m_gateOpen = false;
            continue;
        }
        if (StreamInfoRecord *info = streamInfo()) {
            info->codecType.store(codecType());
            info->width.store(readU16(head + 28));
            info->height.store(readU16(head + 30));
            info->frameRate.store(int(readU32(head + 24)));
        }
        const bool key = readU32(head + 20) == 0;
        if (key)
            m_gateOpen = true;
        if (!m_gateOpen)
            continue;
        // Every value but 1 means H.264: kept as 0, so a byte that wanders between H.264
        // values never reads as a change of codec.
        const int codec = static_cast<unsigned char>(head[32]) == 1 ? 1 : 0;
        if (codec != codecType())
            setCodecType(codec);
        deliver(head + kHeaderSize, int(size), codecType(), 0, key ? 1 : 0);
    }
    m_socket.close();
    m_connected = false;
    qDebug("%s,%d PreviewTcpClient::run()--->exit \n", ip.constData(), kPort);
    m_running.store(false);
    emit exitThread();
}
