#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSize>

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
// setFrame runs on decode threads; everything else on the GUI thread. The picture, its
// size and the copy are guarded by one mutex; the flags decode threads read are atomics.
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
    // converted to it first.
    void setFrame(const AVFrame *frame);
    // One raw I420 picture from the owner; a length of 0 or less asks for the no-input
    // picture.
    void setYuvData(const char *data, int length);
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

    // Calls draw with the I420 picture a paint shows, holding the mutex meanwhile: the
    // no-input picture in the no-signal state, otherwise the last picture. False when
    // there is nothing to show.
    using DrawFn = std::function<void(const unsigned char *data, int width, int height)>;
    bool withPicture(const DrawFn &draw) const;

signals:
    // After every accepted picture and every request for the no-input picture; may come
    // from a decode thread.
    void signalUpdate();
    // On every watchdog tick: true while the view has no signal.
    void nosignal(bool enable);

public slots:
    void onTimerout();

private:
    bool showsPicture(int counter, bool keyFrame) const;
    bool resizeBuffer(int width, int height);
    void copyPlanes(const AVFrame *frame);
    bool convertPlanes(const AVFrame *frame);
    void refreshCopy();

    mutable QMutex m_mutex;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<unsigned char[]> m_frame; // I420: Y, then U, then V
    std::unique_ptr<unsigned char[]> m_copy;  // the last decoded picture, for drags
    int m_copyLength = 0;
    SwsContext *m_sws = nullptr;               // converts other formats to I420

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
