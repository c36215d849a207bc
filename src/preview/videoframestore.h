#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSize>

#include "log/floodlog.h"

#include <atomic>
#include <functional>
#include <memory>

struct AVFrame;
struct SwsContext;
class QTimer;

// Everything a live-video view knows apart from drawing: the one I420 picture it shows,
// the second copy handed out for drags, the thinning of decoded pictures by load, the
// signal states and the watchdog that turns a view without pictures to the no-input
// picture. The OpenGL view and its plain stand-in both draw from one of these.
//
// setFrame runs on decode threads; everything else on the GUI thread. Two picture buffers:
// a writer (setFrame, setYuvData) fills the back one, which it holds alone meanwhile, and
// swaps it with the front one under the mutex; a paint takes the front one under the
// mutex and draws from it after releasing the mutex, and no swap replaces the front one
// while a paint reads it (the newer picture then waits as the back one for the next
// paint). So a decode thread never waits for a texture upload. The flags decode threads
// read are atomics.
class VideoFrameStore : public QObject
{
    Q_OBJECT
public:
    enum SignalState { Live = 0, Waiting = 1, NoSignal = 2 };
    // Who asked for the no-input picture since the last accepted picture.
    enum PlaceholderRequest { NotRequested = 0, ByOwner = 1, ByWatchdog = 2 };

    static constexpr int kWatchdogPeriodMs = 3000;
    static constexpr int kFirstTickMs = 200;
    // The drag block of the preview strip: one 1920 x 1080 I420 picture.
    static constexpr int kDragBlockBytes = 1920 * 1080 * 3 / 2;

    explicit VideoFrameStore(QObject *parent = nullptr);
    ~VideoFrameStore() override;

    // 0 every picture, 1 or 2 thinned by load, 3 none. Owners write it directly.
    std::atomic<int> skipMode{0};
    // While set, pictures are ignored and the watchdog does nothing.
    std::atomic<bool> frozen{false};

    // One decoded picture (decode thread). 8-bit 4:2:0 is copied; other formats are
    // converted to it first. A picture above PreviewLimits::maxPixels is dropped before
    // anything is allocated for it.
    void setFrame(const AVFrame *frame);
    // One raw I420 picture from the owner; a length of 0 or less asks for the no-input
    // picture.
    void setYuvData(const char *data, int length);
    // Like setYuvData, and the picture becomes the current one: the signal state turns
    // live, a request for the no-input picture is dropped and the watchdog restarts with
    // its full period. A length of 0 or less, or one setYuvData would refuse, changes
    // nothing.
    void showPicture(const char *data, int length);
    // The size setYuvData assumes; only while no picture is held.
    void setYuvSize(int width, int height);
    // Copies the last decoded picture into dest when it fits capacity bytes; *length
    // gets the bytes copied, 0 in the no-signal state or when nothing fits.
    void getYuvData(char *dest, int *length, int capacity = kDragBlockBytes);
    // Shows the no-input picture until the next picture arrives, and restarts the
    // watchdog with its full period.
    void showWaiting();

    // The first tick comes firstTickMs after this call, the later ones every period.
    void startWatchdog();
    void stopWatchdog();
    // Tests shorten the watchdog; the defaults are kWatchdogPeriodMs and kFirstTickMs.
    void setWatchdogTiming(int periodMs, int firstTickMs);
    int watchdogPeriod() const { return m_watchdogPeriodMs; }
    bool isWatchdogActive() const;

    // The view's visibility, kept from its show and hide events so decode threads never
    // ask the widget.
    void setShown(bool shown) { m_shown.store(shown); }
    bool isShown() const { return m_shown.load(); }

    int signalState() const { return m_signalState.load(); }
    int placeholderRequest() const { return m_placeholder.load(); }
    int frameCounter() const { return m_frameCounter.load(); }
    QSize pictureSize() const;
    bool hasPicture() const;

    // Calls draw with the I420 picture a paint shows: the no-input picture in the
    // no-signal state, otherwise the newest picture. The picture stays in place during
    // the call, but the mutex is not held: writers go on meanwhile. GUI thread. False
    // when there is nothing to show.
    using DrawFn = std::function<void(const unsigned char *data, int width, int height)>;
    bool withPicture(const DrawFn &draw);

signals:
    // After every accepted picture and every request for the no-input picture; may come
    // from a decode thread.
    void signalUpdate();
    // On every watchdog tick: true while the view has no signal.
    void nosignal(bool enable);

public slots:
    void onTimerout();

private:
    // One I420 picture: Y, then U, then V.
    struct Picture
    {
        std::unique_ptr<unsigned char[]> data;
        int width = 0;
        int height = 0;
        bool decoded = false; // from setFrame, not from the owner
    };

    bool showsPicture(int counter, bool keyFrame) const;
    // setYuvData's picture into the back buffer; false when none was taken.
    bool fillOwnerPicture(const char *data, int length);
    static bool resizePicture(Picture *picture, int width, int height);
    static void copyPlanes(Picture *picture, const AVFrame *frame);
    bool convertPlanes(Picture *picture, const AVFrame *frame);
    // The picture a paint would show next (the back one when it is newer). Mutex held.
    const Picture &newestLocked() const;
    // Writers: take the back buffer to fill (serialised by the writer mutex), and put it
    // back as the newest picture, or keep the old one when filled is false.
    Picture takeBack();
    void putBack(Picture picture, bool filled);

    mutable QMutex m_mutex;    // the pictures' places, the swap, the copy
    QMutex m_writerMutex;      // one writer at a time holds the back buffer
    Picture m_front;           // what a paint shows
    Picture m_back;            // the spare buffer, or a newer picture waiting for a paint
    bool m_backNewer = false;
    int m_painting = 0;        // paints reading the front buffer now
    QSize m_yuvSize;           // setYuvSize's, while no picture is held
    std::unique_ptr<unsigned char[]> m_copy; // a decoded picture setYuvData covered, for drags
    int m_copyLength = 0;
    SwsContext *m_sws = nullptr;               // converts other formats to I420 (writers only)
    FloodLog m_tooLargeLog;

    // The no-input picture (shared with UIData, not copied).
    int m_noinputWidth = 0;
    int m_noinputHeight = 0;
    QByteArray m_noinput;

    std::atomic<int> m_signalState{Live};
    std::atomic<int> m_placeholder{NotRequested};
    std::atomic<int> m_frameCounter{0};
    std::atomic<bool> m_shown{false};

    QTimer *m_watchdog = nullptr;
    int m_watchdogPeriodMs = kWatchdogPeriodMs;
    int m_firstTickMs = kFirstTickMs;
};
