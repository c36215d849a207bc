#pragma once

#include "preview/previewreceiver.h"

#include <QByteArray>
#include <QList>
#include <QPair>

struct AVBSFContext;
struct AVFormatContext;
struct AVPacket;

// The receiver of a camera stream: opens the RTSP or RTMP address with libavformat, picks
// the video stream, turns RTMP packets into byte-stream form and hands every video packet
// to the client. It reopens the stream by itself until it is stopped.
class PreviewRtspClient : public PreviewReceiver
{
    Q_OBJECT
public:
    // The pauses between failed opens; only tests change them.
    struct Timing
    {
        int checkStepMs = 50;     // the running flag is checked this often while pausing
        int shortPauseMs = 100;   // after each of the first shortPauseCount failures in a row
        int shortPauseCount = 10;
        int longPauseMs = 2000;   // after every later one
    };
    static Timing timing();
    static void setTiming(const Timing &timing);

    // How the bitstream filter is initialised; tests make it fail. Null restores FFmpeg's.
    using FilterInit = int (*)(AVBSFContext *filter);
    static void setFilterInit(FilterInit init);

    using Options = QList<QPair<QByteArray, QByteArray>>;
    // True when the address, in upper case, begins with "RTMP://".
    static bool isRtmpAddress(const QString &url);
    // The options the input is opened with, in order.
    static Options openOptions(bool rtmp);
    // The filter that gives RTMP packets their byte-stream form; null for none.
    static const char *filterName(bool rtmp, int codecId);
    // The pause after the failures-th failed open in a row.
    static int retryPauseMs(int failures);

    PreviewRtspClient(const QString &url, int streamType, QObject *parent = nullptr);
    ~PreviewRtspClient() override;

    void stop() { stopReceiver(); }
    bool isRtmp() const { return m_rtmp; }

    // FFmpeg's interrupt callback: true once the receiver is stopped.
    static int isStopped(void *self);

protected:
    void run() override;

private:
    bool openInput(const QByteArray &url);
    void closeInput();
    bool openFilter();
    void freeFilter();
    // Reads and forwards packets until an error, the end of the stream or a stop.
    void readPackets();

    const bool m_rtmp;
    AVFormatContext *m_input = nullptr;
    AVBSFContext *m_filter = nullptr;
    AVPacket *m_packet = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    int m_videoCodecId = 0;
    bool m_gateOpen = false;
};
