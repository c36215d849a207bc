#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// What a stream's receiver reports about it: picture size, pictures per second and codec
// (1 HEVC, anything else H.264). 16 bytes; the device receiver writes it, the decode
// thread reads the frame rate.
struct StreamInfoRecord
{
    std::atomic<int> width{720};
    std::atomic<int> height{576};
    std::atomic<int> frameRate{30};
    std::atomic<int> codecType{0};
};

// The receive callback of a stream client: (owner, data, address, length, stream info,
// codec type, event). Event 0 carries one compressed packet; event 3 (relayed streams
// only) says the stream server paused the stream.
using PacketCallback = void (*)(void *owner, const char *data, QString address, int length, StreamInfoRecord *info,
                                int codecType, int event);

// The receiver thread of a stream client: it talks to the network and hands every packet
// to the client through the callback. The callback is called and cleared under one
// mutex, so once stopReceiver() has returned no callback runs.
class PreviewReceiver : public QThread
{
    Q_OBJECT
public:
    PreviewReceiver(const QString &address, int streamType, QObject *parent = nullptr);
    ~PreviewReceiver() override;

    // Set by the client before the receiver starts.
    void attach(void *owner, PacketCallback callback, StreamInfoRecord *info, int codecType);

    // Sets the running flag, then starts the thread with inherited priority (a stop that
    // comes before run() begins is thus never lost: run() only reads the flag).
    virtual void startReceiver();
    // Clears the running flag and, under the mutex, the callback; never waits for the thread.
    virtual void stopReceiver();
    // While paused the receiver drops what arrives (the relayed receiver keeps this as its
    // playing flag, the opposite).
    virtual void setPaused(bool paused);

    bool isReceiving() const { return m_running.load(); }
    bool isPaused() const { return m_paused.load(); }
    QString address() const { return m_address; }
    int streamType() const { return m_streamType; }
    int codecType() const { return m_codecType.load(); }

    // Inside a callback: what the receiver delivering on this thread knows of the packet
    // (KeyPicture::Hint: 1 it begins a key picture, 0 it does not, -1 unknown).
    static int deliveredKeyHint();

protected:
    // Hands one packet (or event) to the client while running and attached; false when
    // nothing was called. keyHint as deliveredKeyHint() gives it to the callback.
    bool deliver(const char *data, int length, int codecType, int event = 0, int keyHint = -1);
    StreamInfoRecord *streamInfo() const { return m_info; }
    void *owner() const { return m_owner; }
    void setCodecType(int codecType) { m_codecType.store(codecType); }
    // Sleeps ms in steps of stepMs on the receiver thread; returns early once stopped.
    void pauseWhileRunning(int ms, int stepMs);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};

private:
    QString m_address;
    int m_streamType = 0;
    void *m_owner = nullptr;
    StreamInfoRecord *m_info = nullptr;
    std::atomic<int> m_codecType{0};
    QMutex m_mutex; // guards the callback
    PacketCallback m_callback = nullptr;
};

// Where the stream clients get their receivers: kind 0 device streams over TCP, kind 1
// camera streams, kind 2 streams relayed by the stream server. Built in so far: kind 0
// (PreviewTcpClient), kind 1 (PreviewRtspClient). Without a receiver for a kind the client runs without one, and its
// views show the no-input picture.
// GUI thread only.
namespace PreviewReceivers {

using Creator = std::function<PreviewReceiver *(int kind, const QString &address, int streamType)>;

PreviewReceiver *create(int kind, const QString &address, int streamType);
// An empty creator restores the built-in receivers.
void setCreator(Creator creator);
Creator creator();

} // namespace PreviewReceivers
