#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

// One TCP connection to the stream server and its WebSocket framing (RFC 6455, network
// byte order). Frames this side sends always have FIN set and are not masked: the stream
// server expects them so. Received frames are read header first, then payload, each
// part with short waits, so a stalled or broken peer never holds the reader for long.
// Used by one thread, but for sends, which the owner serialises, and close().
class WebSocketConnection
{
public:
    enum Opcode { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

    // The frame being read.
    struct FrameHeader
    {
        int opcode = 0;     // 4 bits
        bool fin = false;
        bool masked = false;
        std::uint64_t payloadLength = 0;
        unsigned char maskingKey[4] = {0, 0, 0, 0};
        std::uint64_t payloadRead = 0;
    };

    WebSocketConnection() = default;
    ~WebSocketConnection();
    WebSocketConnection(const WebSocketConnection &) = delete;
    WebSocketConnection &operator=(const WebSocketConnection &) = delete;

    // A new IPv4 stream socket connected to the dotted address within timeoutMs (no name
    // lookup). On failure the socket stays open for the caller to close.
    bool open(const QString &ip, int port, int timeoutMs);
    void setReceiveBufferSize(int bytes);
    void shutdown();
    void close();
    bool isOpen() const { return m_fd.load() >= 0; }
    int lastError() const { return m_lastError; }

    // 1 readable (also at the peer's close, or while bytes handed back wait), 0 time-out,
    // -1 socket error.
    int waitReadable(int timeoutMs);
    // One receive of up to size bytes: bytes handed back first, else the system result.
    int receive(char *buffer, int size);
    // Bytes read ahead of what the reader wanted (the frames behind the upgrade reply);
    // the next reads return them before anything from the socket.
    void unread(const char *data, int length);
    // Everything goes out or false (never SIGPIPE).
    bool sendAll(const char *data, int length);

    // The bytes of one frame as this side sends it: 0x80 | opcode, then the length in 7,
    // 16 or 64 bits, no mask.
    static QByteArray encodeFrame(int opcode, const QByteArray &payload);
    bool sendFrame(int opcode, const QByteArray &payload);

    // Reads the next frame's header; every part waits waitMs at a time, and two empty
    // waits in a row, more than five retried errors or any other error fail.
    bool readFrameHeader(int waitMs);
    const FrameHeader &header() const { return m_header; }
    // Reads the payload the header announced into buffer (room for it is the caller's)
    // and unmasks it; false when it does not come whole.
    bool readPayload(char *buffer, int waitMs);

private:
    bool readExact(char *buffer, std::uint64_t size, int waitMs);

    std::atomic<int> m_fd{-1};
    int m_lastError = 0;
    QByteArray m_readAhead; // reader thread only
    FrameHeader m_header;
};
