#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <thread>

// A UDP sink on a loopback address that stamps each datagram with the time the system
// received it (SO_TIMESTAMPNS), not the time a thread got round to reading it, so the
// gaps between datagrams come out right on a loaded machine.
class TimedUdpSink
{
public:
    struct Arrival
    {
        QByteArray bytes;
        QString source;
        qint64 ns = 0; // CLOCK_REALTIME, as nowNs()
    };

    // The clock the arrivals are stamped with.
    static qint64 nowNs();

    TimedUdpSink() = default;
    ~TimedUdpSink();
    TimedUdpSink(const TimedUdpSink &) = delete;
    TimedUdpSink &operator=(const TimedUdpSink &) = delete;

    // Binds ip:port (loopback only) and starts receiving.
    bool listen(const QString &ip, quint16 port);
    QList<Arrival> arrivals() const;
    bool waitCount(int count, int timeoutMs = 3000) const;
    // Milliseconds from the arrival of datagram `from` to that of datagram `to`.
    double gapMs(int from, int to) const;

private:
    void receive();

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    QList<Arrival> m_arrivals;
};
