#pragma once

#include "preview/streamview.h"

#include "refdecode.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

// A view for the stream registry that records what reaches it: the MD5 of every picture
// (optional: a bench only counts) and the frozen flag. It can hold the decode thread
// inside setFrame, so the packet ring fills behind it; a hold never lasts beyond
// holdLimitMs, so a failing test cannot hang a decode thread for good.
class StreamSink : public StreamView
{
public:
    explicit StreamSink(bool recordMd5 = true)
        : m_recordMd5(recordMd5)
    {
    }
    ~StreamSink() override { release(); }

    void setFrame(const AVFrame *frame) override
    {
        const QByteArray md5 = m_recordMd5 ? RefDecode::md5(frame) : QByteArray();
        QMutexLocker lock(&m_mutex);
        if (m_recordMd5)
            m_md5s.append(md5);
        m_count.fetch_add(1);
        m_arrived.wakeAll();
        QDeadlineTimer limit(holdLimitMs);
        while (m_holding && !limit.hasExpired()) {
            m_held = true;
            m_arrived.wakeAll();
            m_released.wait(&m_mutex, limit);
        }
        m_held = false;
    }
    void setFrozen(bool value) override { frozen.store(value); }
    bool isViewVisible() override { return visible.load(); }

    int count() const { return m_count.load(); }
    QByteArrayList md5s() const
    {
        QMutexLocker lock(&m_mutex);
        return m_md5s;
    }
    // The next picture (and every later one until release) blocks its decode thread.
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_holding = true;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_holding = false;
        m_released.wakeAll();
    }
    // True once a decode thread sits in setFrame, held.
    bool waitHeld(int ms)
    {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer limit(ms);
        while (!m_held && !limit.hasExpired())
            m_arrived.wait(&m_mutex, limit);
        return m_held;
    }

    std::atomic<bool> frozen{false};
    std::atomic<bool> visible{true};
    int holdLimitMs = 20000;

private:
    const bool m_recordMd5;
    mutable QMutex m_mutex;
    QWaitCondition m_arrived;
    QWaitCondition m_released;
    QByteArrayList m_md5s;
    std::atomic<int> m_count{0};
    bool m_holding = false;
    bool m_held = false;
};

#include "preview/videoclientmanager.h"

#include <QString>

// One sink registered with the stream registry for as long as this lives; it is released
// and unregistered also when a check fails.
class SinkRegistration
{
public:
    SinkRegistration(StreamSink *sink, const QString &id, int sourceType, int streamType, bool viaServer,
                     const QString &ip = QStringLiteral("127.0.0.2"),
                     const QString &url = QStringLiteral("rtsp://127.0.0.3/stream"))
        : m_sink(sink), m_ip(ip), m_id(id), m_sourceType(sourceType), m_streamType(streamType), m_viaServer(viaServer)
    {
        VideoClientManager::instance()->startVideo(sink, ip, id, sourceType, url, streamType, viaServer);
    }
    ~SinkRegistration() { unregister(); }
    SinkRegistration(const SinkRegistration &) = delete;
    SinkRegistration &operator=(const SinkRegistration &) = delete;

    void unregister()
    {
        if (!m_sink)
            return;
        m_sink->release();
        VideoClientManager::instance()->stopVideo(m_sink, m_ip, m_id, m_sourceType, m_streamType, m_viaServer);
        m_sink = nullptr;
    }
    QString key() const { return VideoClientManager::streamKey(m_id, m_streamType); }

private:
    StreamSink *m_sink;
    QString m_ip;
    QString m_id;
    int m_sourceType;
    int m_streamType;
    bool m_viaServer;
};
