#pragma once

#include "preview/packetring.h"
#include "preview/previewreceiver.h"
#include "preview/videoclientbase.h"

#include "streamgen.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QVector>

#include <atomic>

// A receiver for tests and benches: hands queued packets to its client through the
// receive callback (event 0 with the packet's codec type) on its own thread, as the
// network receivers do. It can wait for a free ring slot instead of letting the packet
// drop, repeat its packets until stopped, and report a frame rate in the stream info.
// While paused it drops packets and, like the device receiver, starts again at a key
// picture.
class PacketInjector : public PreviewReceiver
{
public:
    struct Item
    {
        QByteArray data;
        int codecType = 0;
        bool key = false;
        int event = 0;
        int length = -1; // reported length when not the data's own
    };

    PacketInjector(const QString &address, int streamType)
        : PreviewReceiver(address, streamType)
    {
        alive().fetch_add(1);
    }
    ~PacketInjector() override
    {
        stopReceiver();
        wait();
        alive().fetch_sub(1);
    }

    // Injectors not yet deleted: 0 once every stopped receiver has ended and gone.
    static std::atomic<int> &alive()
    {
        static std::atomic<int> count{0};
        return count;
    }

    static QList<Item> items(const QList<StreamGen::Packet> &packets, int codecType)
    {
        QList<Item> out;
        for (const StreamGen::Packet &p : packets)
            out.append({p.data, codecType, p.key, 0, -1});
        return out;
    }

    void push(const QList<Item> &more)
    {
        QMutexLocker lock(&m_queueMutex);
        m_queue += more;
        if (repeat)
            m_all += more;
    }
    int queued() const
    {
        QMutexLocker lock(&m_queueMutex);
        return m_queue.size();
    }

    // Set before start.
    bool waitForSlot = false;
    bool repeat = false;
    int frameRate = 0;      // written into the stream info when above 0
    int intervalMs = 0;     // pause after each packet

    std::atomic<int> delivered{0};
    std::atomic<int> droppedWhilePaused{0};

protected:
    void run() override
    {
        if (frameRate > 0 && streamInfo())
            streamInfo()->frameRate.store(frameRate);
        bool gateOpen = true;
        while (m_running.load()) {
            Item item;
            if (!next(&item)) {
                msleep(1);
                continue;
            }
            if (m_paused.load()) {
                gateOpen = false;
                droppedWhilePaused.fetch_add(1);
                msleep(unsigned(qMax(intervalMs, 1)));
                continue;
            }
            gateOpen = gateOpen || item.key;
            if (!gateOpen)
                continue;
            if (waitForSlot && !waitSlot())
                break;
            const int length = item.length >= 0 ? item.length : item.data.size();
            if (deliver(item.data.constData(), length, item.codecType, item.event, item.key ? 1 : -1))
                delivered.fetch_add(1);
            if (intervalMs > 0)
                msleep(unsigned(intervalMs));
        }
    }

private:
    bool next(Item *item)
    {
        QMutexLocker lock(&m_queueMutex);
        if (m_queue.isEmpty() && repeat)
            m_queue = m_all;
        if (m_queue.isEmpty())
            return false;
        *item = m_queue.takeFirst();
        return true;
    }
    bool waitSlot()
    {
        auto *client = static_cast<VideoClientBase *>(owner());
        while (m_running.load()) {
            if (!client || client->ring()->isWriteSlotFree())
                return true;
            msleep(1);
        }
        return false;
    }

    mutable QMutex m_queueMutex;
    QList<Item> m_queue;
    QList<Item> m_all;
};

// While it lives, stream clients get PacketInjectors (configured by setup) as their
// receivers, and the tests can reach them; the previous creator comes back when it goes.
class InjectorReceivers
{
public:
    using Setup = std::function<void(PacketInjector *, int kind)>;
    explicit InjectorReceivers(Setup setup = {})
        : m_previous(PreviewReceivers::creator())
    {
        PreviewReceivers::setCreator([this, setup](int kind, const QString &address, int streamType) {
            auto *injector = new PacketInjector(address, streamType);
            if (setup)
                setup(injector, kind);
            QMutexLocker lock(&m_mutex);
            m_made.append(injector);
            m_kinds.append(kind);
            return injector;
        });
    }
    ~InjectorReceivers() { PreviewReceivers::setCreator(m_previous); }
    InjectorReceivers(const InjectorReceivers &) = delete;
    InjectorReceivers &operator=(const InjectorReceivers &) = delete;

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_made.size();
    }
    PacketInjector *at(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return i < m_made.size() ? m_made.at(i).data() : nullptr;
    }
    QPointer<PacketInjector> pointer(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return i < m_made.size() ? m_made.at(i) : QPointer<PacketInjector>();
    }
    int kind(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_kinds.value(i, -1);
    }

private:
    PreviewReceivers::Creator m_previous;
    mutable QMutex m_mutex;
    QVector<QPointer<PacketInjector>> m_made;
    QVector<int> m_kinds;
};
