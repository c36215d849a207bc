#pragma once

#include <QString>

#include <atomic>

// The blocking TCP client under every TCP conversation with the nodes and the management
// nodes. It carries no protocol of its own: each operation reports through its result and
// the owner decides when to close and reconnect.
//
// Calling order: createSocket, optionally setRecvBufferSize, connectWithTimeout; after a
// successful connect optionally setKeepAlive and setRecvTimeout; reads and writes; close.
// A failed connect has already closed the socket, so the next attempt begins with
// createSocket again.
class MyTcpSocket
{
public:
    static constexpr int kDefaultRecvBufferSize = 102400;

    MyTcpSocket();
    MyTcpSocket(const MyTcpSocket &) = delete;
    MyTcpSocket &operator=(const MyTcpSocket &) = delete;

    // Stores the peer and creates a new IPv4 stream socket; connected turns false.
    // A socket still open from an earlier connection is closed first, so a
    // reconnecting owner cannot leak descriptors.
    void createSocket(const QString &ip, int port);
    // True when connected within timeoutMs. Binds to the selected network card first when
    // vlan_mode is 1. A failed connect closes the socket.
    bool connectWithTimeout(int timeoutMs);
    // The system result of close; -1 when no socket was open.
    int close();
    // Shuts both directions down without closing the handle, so a send or receive
    // blocked on another thread returns at once. -1 when no socket is open.
    int shutdown();

    // One receive call: bytes read, 0 when the peer closed, negative on error.
    int read(char *buffer, int size);
    // Receives until size bytes arrived; returns the count still missing (0 when all came).
    // An interrupted receive is retried; the peer's close, an error or an expired receive
    // timeout (setRecvTimeout) ends the read with what is still missing.
    int readFully(char *buffer, int size);
    // One send call; the system result.
    int write(const char *data, int length);
    // Sends until all of data went out. Returns length when everything was sent; on a
    // failed send it returns the negated system error code (-EPIPE, -ECONNRESET, ...),
    // which is below 0 and so never equals a length. Test success as result == length.
    // An interrupted send is retried; an expired send timeout (setSendTimeout) fails
    // with -EAGAIN. The connected flag is left alone.
    int writeAll(const char *data, int length);
    // Bytes sent; left receives the count not sent (0 on success).
    int writeWithWait(const char *data, int length, int &left);

    bool waitReadable(int timeoutMs);
    bool waitWritable(int timeoutMs);
    int bytesAvailable() const;

    // Keep-alive on or off, idle 3 s, probe interval 1 s, 3 probes. -1 when refused.
    int setKeepAlive(bool on);
    // Applied at the next successful connect.
    int setRecvBufferSize(int bytes);
    int setRecvTimeout(qint64 microseconds);
    // A send that makes no progress for this long returns what it sent so far (or fails
    // with a would-block error), so a peer that stops reading cannot hold the writer.
    // 0, or -1 when the system refused.
    int setSendTimeout(qint64 microseconds);

    bool isConnected() const { return m_connected.load(); }
    QString peerIp() const { return m_ip; }
    int peerPort() const { return m_port; }
    // The system handle, -1 when none is open.
    int descriptor() const { return m_fd.load(); }

private:
    // Waits on the one socket for events; >0 with revents set, 0 on timeout, <0 on error
    // (errno kept). Interrupted waits resume with the time that is left.
    int pollFor(short events, int timeoutMs, short *revents);
    bool waitFor(short events, int timeoutMs, bool wantReadable);
    int setTimeoutOption(int option, qint64 microseconds);

    QString m_ip;
    int m_port = 0;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_recvBufferSize{kDefaultRecvBufferSize};
};
