#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <thread>
#include <vector>

// The TCP side of the fake nodes: listens on one loopback address, accepts on a thread of
// its own and serves every connection on another, until stopped. Sends time out every
// 100 ms, so a serving thread sees the stop even when the peer stops reading.
class LoopbackListener
{
public:
    // serve(fd, index): index counts connections from 0; the listener shuts the socket
    // down when serve returns and closes it at stop().
    using Serve = std::function<void(int fd, int index)>;

    // Dies (loopback guard) unless address is in 127.0.0.0/8.
    explicit LoopbackListener(const QString &address);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    bool listen(quint16 port, Serve serve);
    // Closes the listening socket and every connection and joins their threads.
    void stop();
    // Shuts every open connection down at once (the peer sees the close).
    void shutdownConnections();
    bool stopping() const { return m_stopping.load(); }

    QString address() const { return m_address; }
    int connections() const;
    // Accept times in ms on the listener's own monotonic clock (elapsedMs()).
    QList<qint64> acceptTimesMs() const;
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    static bool waitReadable(int fd, int ms);
    // Polls probe every 5 ms until it holds or timeoutMs ran out.
    static bool waitUntil(int timeoutMs, const std::function<bool()> &probe);
    // Sends all of data, in pieces of pieceBytes gapMs apart when pieceBytes > 0; false
    // on an error or a stop.
    bool sendBytes(int fd, const char *data, int length, int pieceBytes = 0, int gapMs = 0);

private:
    // A connection's serving thread; finished once serve returned (under m_mutex).
    struct Worker
    {
        std::thread thread;
        bool finished = false;
    };

    void acceptLoop();
    void joinFinishedWorkers();

    QString m_address;
    QElapsedTimer m_clock;
    Serve m_serve;
    mutable QMutex m_mutex; // guards the lists below
    QList<qint64> m_acceptTimes;
    std::list<Worker> m_workers; // a list: each serving thread holds its own entry
    std::vector<int> m_fds;
    std::atomic<bool> m_stopping{false};
    int m_listenFd = -1;
    std::thread m_acceptor;
};
