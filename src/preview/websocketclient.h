#pragma once

#include "preview/previewreceiver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class HttpRequest;
class WebSocketConnection;

// The receiver of a stream relayed by the stream server: it connects to the server's
// WebSocket port, upgrades, asks for one stream address with two JSON text frames and
// hands every binary frame (one compressed packet) to the client. The server's first
// JSON message may name the codec ("streaminfo"); later "pausestream" messages freeze
// the stream's views until the next packet. A message sent in several frames is joined
// into one before it is used. Retries with fixed pauses until stopped.
// The playing flag is the base's paused flag, the other way round.
class WebSocketClient : public PreviewReceiver
{
    Q_OBJECT
public:
    static constexpr int kPort = 9788;
    static constexpr int kInitialBufferSize = 614400;
    // A message (all its frames together) announced longer than this drops the link
    // before anything is allocated: the largest packet slot is 1.5 MiB, and a length
    // from the wire must never decide how much is allocated.
    static constexpr std::uint64_t kMaxMessageBytes = 8u * 1024u * 1024u;

    // The loop's waits; only tests change them.
    struct Timing
    {
        int connectTimeoutMs = 200;
        int upgradeWaitMs = 200; // one wait for the upgrade reply
        int upgradeWaits = 5;
        int pauseMs = 2000;      // one pause between attempts
        int pauseStepMs = 20;
        int dataWaitMs = 200;    // one wait for the next frame
        int readWaitMs = 100;    // one wait inside a frame
    };
    static Timing timing();
    static void setTiming(const Timing &timing);

    // The upgrade request for a server host with a Base64 key.
    static HttpRequest upgradeRequest(const QString &host, const QString &key);
    // The two JSON texts that ask for an address ("stcpm" at its start becomes
    // "s_stcpm"); none for an empty address.
    static QByteArrayList streamRequests(const QString &address);

    // The server host is the preview_server_ip setting, read here once.
    WebSocketClient(const QString &url, int streamType, QObject *parent = nullptr);
    ~WebSocketClient() override;

    void Start();
    void Stop();
    void startReceiver() override { Start(); }
    void stopReceiver() override { Stop(); }

    QString serverHost() const { return m_serverHost; }
    QString serverUrl() const { return m_serverUrl; }
    bool isConnected() const { return m_connected.load(); }
    bool hasStreamInfo() const { return m_streamInfoSeen.load(); }
    int width() const { return m_width.load(); }
    int height() const { return m_height.load(); }
    int pauseStatus() const { return m_pauseStatus.load(); }
    bool isPlaying() const { return !m_paused.load(); }
    qint64 receiveBufferSize() const { return m_bufferSize.load(); }
    // Frames read whole since construction (each piece of a message counts), whatever
    // became of them.
    qint64 framesRead() const { return m_framesRead.load(); }

public slots:
    // Sends a ping frame with "ping" while connected; nothing in the program calls it.
    void onSendHeartbeat();

protected:
    void run() override;

private:
    bool handshake();
    bool requestStream();
    void readMessages();
    void handleMessage(int opcode, const char *data, int length);
    void handleText(const char *text, int length);
    // Room for length bytes and a terminating one; the first keep bytes survive a growth.
    bool reserveBuffer(std::uint64_t length, std::uint64_t keep);
    void dropConnection();
    void pause();

    QMutex m_sendMutex; // sends and closes of the socket
    std::unique_ptr<WebSocketConnection> m_connection;
    QString m_serverHost;
    int m_serverPort = kPort;
    QString m_serverUrl;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_streamInfoSeen{false}; // kept across reconnections
    std::unique_ptr<char[]> m_buffer;
    std::atomic<qint64> m_bufferSize{0};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<int> m_pauseStatus{0};
    std::atomic<qint64> m_framesRead{0};
};
