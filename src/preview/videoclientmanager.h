#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>

class QTimer;
class StreamView;
class VideoClientBase;
struct AVFrame;

// The registry of live streams: one client per stream key ("<id>_<stream type>") however
// many views show it. The first view of a key creates and starts its client, the last one
// to leave stops it; every decoded picture goes to all views of its stream.
//
// Register, unregister and pause on the GUI thread; dispatchFrame runs on decode threads
// and freezeViews on receiver threads, both under the read lock.
class VideoClientManager : public QObject
{
    Q_OBJECT
public:
    static VideoClientManager *instance();

    void startVideo(StreamView *view, QString ip, QString id, int sourceType, QString url, int streamType,
                    bool viaServer);
    void stopVideo(StreamView *view, QString ip, QString id, int sourceType, int streamType, bool viaServer);
    void pauseAll(bool pause);
    // Lets the stream of one view run again after pauseAll(true): its client resumes and
    // this view takes pictures; other views of the same stream stay frozen.
    void resumeView(StreamView *view);
    void dispatchFrame(QString id, int streamType, AVFrame *frame);
    void freezeViews(QString id, int streamType, bool frozen);
    // View registrations held; read without a lock by the views' thinning.
    int viewCount() const { return m_viewCount.load(std::memory_order_relaxed); }

    // At quit: every client stops and its threads are waited for, so none still reads
    // settings or files while the application object goes. Runs at aboutToQuit and again
    // as the application object goes (for an exit without the event loop); a thread that
    // does not end within waitMs gets one log line and is left. Streams started later
    // run as usual.
    void stopAll(int waitMs = kQuitWaitMs);
    static constexpr int kQuitWaitMs = 3000;

    // Which kind of client a source gets.
    static int clientKind(int sourceType, bool viaServer);
    static QString streamKey(const QString &id, int streamType);

    // For tests: the client of a key (null when none) and the views it feeds.
    VideoClientBase *client(const QString &key);
    QVector<StreamView *> views(const QString &key);
    int streamCount();
    QTimer *checkTimer() const { return m_checkTimer; }

signals:
    // Declared for the matrix windows' connections; nothing emits it.
    void signalGotDecodeImage(QString, QImage);

public slots:
    void onTimerout();
    void onCheckStream();
    void videoClientExit();

private:
    VideoClientManager();

    QMap<VideoClientBase *, QVector<StreamView *>> m_views;
    QMap<QString, VideoClientBase *> m_clients;
    // Every client made and not yet deleted: registered ones and stopped ones whose
    // threads are still ending.
    QSet<VideoClientBase *> m_live;
    QReadWriteLock m_lock;
    QTimer *m_checkTimer = nullptr;
    int m_checkInterval = 1000;
    std::atomic<int> m_viewCount{0};
};
