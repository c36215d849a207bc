#pragma once

#include "preview/previewreceiver.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

// What a receiver hands on through its callback, recorded on the receiver's thread.
class PacketRecorder
{
public:
    static void callback(void *owner, const char *data, QString, int length, StreamInfoRecord *, int codecType,
                         int event)
    {
        auto *self = static_cast<PacketRecorder *>(owner);
        QMutexLocker lock(&self->m_mutex);
        self->m_bodies.append(data ? QByteArray(data, length) : QByteArray());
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
