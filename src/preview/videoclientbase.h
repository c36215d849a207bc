#pragma once

#include "log/floodlog.h"
#include "preview/previewreceiver.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class PacketRing;
class VideoClientManager;

// One live stream: a receiver thread fills the packet ring through the receive callback,
// and this thread (the decode thread) decodes the slots in order and hands every picture
// to the stream registry. The three kinds differ in their receiver, their ring sizes and
// a few messages; the registry starts, pauses and stops them all the same way.
class VideoClientBase : public QThread
{
    Q_OBJECT
public:
    enum Kind { Device = 0, Camera = 1, Relayed = 2 };

    // The decode thread's pauses; only tests change them.
    struct Timing
    {
        int slotWaitMs = 20;   // one wait for the next slot, so a stop is seen within ~25 ms
        int idleSleepMs = 5;   // after a wait that timed out
        int rejectSleepMs = 10; // after a packet the decoder refused
    };
    static Timing timing();
    static void setTiming(const Timing &timing);

    // How the decoder is found by codec id; tests make it fail. Null restores FFmpeg's.
    using DecoderLookup = const AVCodec *(*)(int codecId);
    static void setDecoderLookup(DecoderLookup lookup);

    // Ring geometry and first codec of a kind and stream type.
    struct Layout
    {
        int slotCount;
        int slotSize;
        int codecType;
    };
    static Layout layout(int kind, int streamType);

    ~VideoClientBase() override;

    int kind() const { return m_kind; }
    QString address() const { return m_address; }
    QString id() const { return m_id; }
    int streamType() const { return m_streamType; }
    int slotSize() const { return m_slotSize; }
    int currentCodecType() const { return m_currentCodecType.load(); }
    int reportedCodecType() const { return m_reportedCodecType.load(); }
    bool isDecoding() const { return m_running.load(); }
    PacketRing *ring() const { return m_ring.get(); }
    StreamInfoRecord *streamInfo() const { return m_streamInfo.get(); }
    PreviewReceiver *receiver() const { return m_receiver; }
    // Decoders opened so far (the first open and every reopen for a new codec).
    int decoderOpens() const { return m_decoderOpens.load(); }
    // Packets dropped at the ring (full, empty, too large), and packets left out after a
    // loss until the next key picture (at the ring, or behind one the decoder refused).
    int droppedPackets() const { return m_droppedPackets.load(); }
    int skippedPackets() const { return m_skippedPackets.load(); }

    // Starts the receiver, then the decode thread unless it runs already.
    void start();
    // Stops the receiver (no callback runs after this returns) and asks the decode thread
    // to end; waits for neither thread.
    void stop();
    // Pauses or resumes the receiver; the decode thread then simply gets no packets.
    void setPaused(bool paused);

    // The receive callback, on the receiver thread; owner is the client.
    static void packetCallback(void *owner, const char *data, QString address, int length, StreamInfoRecord *info,
                               int codecType, int event);

signals:
    // The decode thread's last act: the registry then stops and deletes the client.
    void exitThread();

protected:
    VideoClientBase(int kind, const QString &address, int streamType, const QString &id);

    // The decode loop; each kind's run() calls it and then emits exitThread().
    void decodeLoop();

private:
    void receivePacket(const char *data, const QString &address, int length, int codecType, int event);
    bool stopRequested();
    bool openDecoder();
    void closeDecoder();
    bool takePacket();
    void decodeWorkBuffer();
    int receivePictures();
    void endDecoding();

    int m_kind;
    AVCodecContext *m_context = nullptr;
    const AVCodec *m_decoder = nullptr;
    AVFrame *m_picture = nullptr;
    QMutex m_ringMutex;
    QMutex m_stopMutex;
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_running{false};
    std::unique_ptr<PacketRing> m_ring;
    std::unique_ptr<unsigned char[]> m_work; // slot size plus FFmpeg's zeroed input padding
    int m_workLength = 0;
    int m_slotSize = 0;
    std::atomic<int> m_currentCodecType{0};
    int m_streamType = 0;
    std::atomic<int> m_reportedCodecType{0};
    QPointer<PreviewReceiver> m_receiver;
    std::unique_ptr<StreamInfoRecord> m_streamInfo; // device and relayed streams only
    QString m_address;
    QString m_id;
    int m_pictureCounter = 0;
    VideoClientManager *m_registry = nullptr;

    AVPacket *m_packet = nullptr;
    bool m_receiverStopped = false;
    bool m_workPending = false; // the work buffer waits for the decoder being reopened
    bool m_workKey = false;     // the work buffer begins a key picture
    int m_workCodec = 0;        // and is of this codec
    std::atomic<int> m_decoderOpens{0};

    // After a lost packet the pictures that refer to it would decode smeared: the ring
    // (under the ring mutex) and the decode thread each leave packets out until the next
    // key picture.
    bool m_ringAwaitsKey = false;
    bool m_decoderAwaitsKey = false;
    std::atomic<int> m_droppedPackets{0};
    std::atomic<int> m_skippedPackets{0};

    // A peer can make these lines come thousands of times a second.
    FloodLog m_fullLog;
    FloodLog m_emptyLog;
    FloodLog m_largeLog;
};
