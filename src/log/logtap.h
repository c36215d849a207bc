#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

// The log tap: lines handed to remoteLog go, as UTF-8 text, to up to two TCP clients
// connected to port 8863. It keeps no history and is separate from the log file.

// Formats "%1 | %2 | %3 : %4 | %5\n" (level name by number 0 to 4, local time, the
// caller's file text and line number, message) and queues it on LogMessageClient.
void remoteLog(int level, const QString &message, const QString &file, int line);

// The line remoteLog queues, for the given local time.
QString remoteLogLine(int level, const QString &message, const QString &file, int line,
                      const QDateTime &time);

// A small TCP server thread that accepts up to a maximum number of clients and writes
// every line given to sendToAll to each of them. What clients send is read and dropped.
class MyLogTcpServerThread : public QThread
{
    Q_OBJECT
public:
    explicit MyLogTcpServerThread(int maxClients, QObject *parent = nullptr);
    ~MyLogTcpServerThread() override;

    // Binds and listens on address (empty: every local address) and port, then starts
    // the server thread. On failure nothing is reported and isStarted() stays false.
    // Port 0 takes a free port; boundPort() tells which.
    void start(const QString &address, int port);
    // Clears the flags and waits until the server thread has ended.
    void stop();
    // Writes all bytes to every client; a client that takes nothing for about a second
    // is dropped so the others keep receiving. Does nothing while the server is not running.
    void sendToAll(const char *data, int length);

    bool isStarted() const { return m_started.load(); }
    bool isServing() const { return m_running.load(); }
    int boundPort() const { return m_boundPort.load(); }
    int clientCount() const;

    // How long a send to one client may block before that client is dropped.
    static constexpr int kSendTimeoutMs = 1000;
    // The longest wait of one server pass, so accepts and stops stay prompt.
    static constexpr int kPollMs = 50;

protected:
    void run() override;

private:
    struct Client
    {
        int fd;
        bool dropped; // a send timed out: skipped by sendToAll, closed by the server thread
    };

    void acceptClient();
    void serveClient(int fd);
    void closeAll();

    mutable QMutex m_clientsMutex;
    std::vector<Client> m_clients;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_boundPort{0};
    const int m_maxClients;
    QString m_address;
    int m_port = 0;
    int m_listenFd = -1;
    QByteArray m_recvBuffer;
};

// The one log client of the process: a thread with a bounded queue that forwards lines
// to its MyLogTcpServerThread.
class LogMessageClient : public QThread
{
    Q_OBJECT
public:
    // The process's log client, created on the first call with its server on port 8863
    // and its forwarding thread running.
    static LogMessageClient *instance();

    // A client that has started nothing yet: tests take port 0 and start the pieces
    // they need. instance() does both starts.
    explicit LogMessageClient(int port = kDefaultPort, QObject *parent = nullptr);
    ~LogMessageClient() override;

    void startServer();
    void startForwarding();
    // Clears running, wakes the forwarding thread and waits for it.
    void stopForwarding();

    // Queues a line unless more than kMaxQueued wait already; wakes the forwarder.
    void append(const QString &line);

    int queuedCount() const;
    bool isServerStarted() const { return m_serverStarted.load(); }
    MyLogTcpServerThread *server() const { return m_server.get(); }

    static constexpr int kDefaultPort = 8863;
    static constexpr int kMaxClients = 2;
    static constexpr int kMaxQueued = 500;

protected:
    void run() override;

private:
    mutable QMutex m_queueMutex;
    QWaitCondition m_queueCond;
    QStringList m_queue;
    std::unique_ptr<MyLogTcpServerThread> m_server;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_serverStarted{false};
    const int m_port;
};
