#pragma once

#include "net/mytcpsocket.h"
#include "preview/previewreceiver.h"

#include <QByteArray>

#include <memory>

// The receiver of a device stream: asks the encoder's TCP 9705 for one stream with a
// 32-byte request, then reads pictures, each behind a 40-byte header, and hands every
// body to the client. It reconnects by itself after silence or errors until stopped.
class PreviewTcpClient : public PreviewReceiver
{
    Q_OBJECT
public:
    static constexpr int kPort = 9705;
    static constexpr int kRequestSize = 32;
    static constexpr int kHeaderSize = 40;
    static constexpr quint32 kRequestMagic = 0x01234567;
    static constexpr quint32 kHeaderMagic = 0x11223344;

    // The receive loop's waits; only tests change them.
    struct Timing
    {
        int connectTimeoutMs = 500;
        int dataWaitMs = 100;     // one wait for the next header
        int silenceLimit = 50;    // empty waits beyond this drop the link (52 in all)
        int headerStepMs = 20;    // one step while a header is incomplete
        int headerStepLimit = 101;
        int bodyWaitMs = 200;     // one wait while a body is incomplete
        int bodyStallMs = 3000;   // a body that gets no byte for this long fails
        int retryPauseMs = 1000;
        int pauseStepMs = 20;
    };
    static Timing timing();
    static void setTiming(const Timing &timing);

    // Body room per stream type: 40 bytes less than the client's ring slot.
    static int bodyCapacity(int streamType);
    // The request for a stream type: selector 0 main, 1 sub, 2 any other.
    static QByteArray request(int streamType);

    PreviewTcpClient(const QString &ip, int streamType, QObject *parent = nullptr);
    ~PreviewTcpClient() override;

    void stop() { stopReceiver(); }

signals:
    void exitThread();

protected:
    void run() override;

private:
    bool connectAndRequest();
    bool readHeader();
    bool readBody(int size);
    void reset();
    void pause(int ms);

    MyTcpSocket m_socket;
    int m_capacity = 0;
    std::unique_ptr<char[]> m_frame; // header followed by the body
    bool m_connected = false;
    bool m_gateOpen = false;
    int m_silence = 0;
};
