/*
 * Keeps an ffmpeg process serving an FLV file over RTMP and reads the kernel's socket table to
 * tell when it is ready. start() remembers the file and launches the process; when that process
 * ends, the finished handler waits 50 ms and launches it again with the same file. m_stopping
 * separates a wanted end from a player leaving: stop() raises it before killing, so neither the
 * handler nor a pending timer brings the server back. writeFlv() stands apart and makes a file
 * that start() can serve.
 */
#include "rtmpserverprocess.h"

#include "loopbackguard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

RtmpServerProcess::RtmpServerProcess(const QString &address, quint16 port, const QString &path)
    : m_address(address), m_port(port), m_path(path)
{
    LoopbackGuard::require(address);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this] {
        // A short pause, so a server that cannot start does not spin.
        if (!m_stopping)
            QTimer::singleShot(50, this, [this] {
                // stop(), or stop() and then start(), may have run during the pause, so the flag
                // and the process state are both looked at again before launching.
                if (!m_stopping && m_process.state() == QProcess::NotRunning)
                    launch();
            });
    });
}

RtmpServerProcess::~RtmpServerProcess()
{
    stop();
}

bool RtmpServerProcess::writeFlv(const QList<StreamGen::Packet> &packets, int fps, const QString &flvPath,
                                 QString *error)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("clip.es"));
    QFile file(raw);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(StreamGen::join(packets)) < 0) {
        if (error)
            *error = QStringLiteral("cannot write the raw clip");
        return false;
    }
    // Closing flushes QFile's buffer, so ffmpeg finds the whole clip on disk.
    file.close();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                            QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("h264"), QStringLiteral("-framerate"),
                                            QString::number(fps), QStringLiteral("-i"), raw, QStringLiteral("-c"),
                                            QStringLiteral("copy"), flvPath});
    const bool done = ffmpeg.waitForFinished(30000);
    if (!done)
        ffmpeg.kill();
    if (!done || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        // After kill() the process still has to be reaped before its output is read and the
        // QProcess is destroyed.
        if (!done)
            ffmpeg.waitForFinished(5000);
        if (error)
            *error = QString::fromLocal8Bit(ffmpeg.readAll());
        return false;
    }
    return true;
}

QString RtmpServerProcess::url() const
{
    return QStringLiteral("rtmp://%1:%2/%3").arg(m_address).arg(m_port).arg(m_path);
}

bool RtmpServerProcess::start(const QString &flvPath)
{
    m_flv = flvPath;
    m_stopping = false;
    launch();
    return m_process.waitForStarted(10000);
}

void RtmpServerProcess::launch()
{
    ++m_starts;
    m_process.start(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("quiet"), QStringLiteral("-re"), QStringLiteral("-stream_loop"),
                     QStringLiteral("-1"), QStringLiteral("-i"), m_flv, QStringLiteral("-c"), QStringLiteral("copy"),
                     QStringLiteral("-f"), QStringLiteral("flv"), QStringLiteral("-listen"), QStringLiteral("1"),
                     url()});
}

void RtmpServerProcess::stop()
{
    // Raised before the kill, because finished can be emitted from within waitForFinished() below.
    m_stopping = true;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill(); // SIGKILL to its pid
        m_process.waitForFinished(10000);
    }
}

bool RtmpServerProcess::isListening() const
{
    // Local address as /proc prints it: the IPv4 bytes in host order, then the port; state
    // 0A is LISTEN.
    const quint32 ip = QHostAddress(m_address).toIPv4Address();
    const QString local = QStringLiteral("%1:%2")
                              .arg(qFromBigEndian(ip), 8, 16, QLatin1Char('0'))
                              .arg(m_port, 4, 16, QLatin1Char('0'))
                              .toUpper();
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields.at(1)) == local && fields.at(3) == "0A")
            return true;
    }
    return false;
}

bool RtmpServerProcess::waitListening(int timeoutMs)
{
    QDeadlineTimer limit(timeoutMs);
    // qWait() runs the event loop between polls, so the restart timer can fire meanwhile. The
    // state is read once more at the end, so a server that came up during the last wait still
    // counts.
    while (!isListening() && !limit.hasExpired())
        QTest::qWait(20);
    return isListening();
}
