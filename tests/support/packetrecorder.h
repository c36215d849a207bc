#pragma once

#include "preview/previewreceiver.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

// Stands in for a stream client: records what a receiver hands on through the receive
// callback (on the receiver's thread), for the tests to read on theirs.
class PacketRecorder
{
public:
    static void callback(void *owner, const char *data, QString, int length, StreamInfoRecord *, int codecType,
                         int event)
    {
        auto *self = static_cast<PacketRecorder *>(owner);
        QMutexLocker lock(&self->m_mutex);
        self->m_bodies.append(QByteArray(data, length));
        self->m_codecs.append(codecType);
        self->m_events.append(event);
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bodies.size();
    }
    QByteArrayList bodies() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bodies;
    }
    QList<int> codecs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_codecs;
    }
    QList<int> events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

private:
    mutable QMutex m_mutex;
    QByteArrayList m_bodies;
    QList<int> m_codecs;
    QList<int> m_events;
};
