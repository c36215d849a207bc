#pragma once

#include <QMutex>
#include <QWaitCondition>

// One slot of a stream's packet ring. It belongs to the receiver while free and to the
// decode thread while filled; the state changes only under the slot's mutex.
struct PacketSlot
{
    static constexpr int kFree = 1;
    static constexpr int kFilled = 0;

    char *buffer = nullptr; // the ring's slot size; pages are committed as bytes arrive
    int length = 0;
    bool key = false; // the packet begins a key picture
    int codec = 0;    // 1 HEVC, 0 H.264
    QWaitCondition condition;
    QMutex mutex;
    int state = kFree;
    PacketSlot *next = nullptr;
};

// A fixed circle of packet slots between one receiver (producer) and one decode thread
// (consumer). Slots are reserved, not filled, so an idle stream costs address space only.
class PacketRing
{
public:
    PacketRing(int slotCount, int slotSize);
    ~PacketRing();
    PacketRing(const PacketRing &) = delete;
    PacketRing &operator=(const PacketRing &) = delete;

    int slotCount() const { return m_slotCount; }
    int slotSize() const { return m_slotSize; }
    PacketSlot *first() const { return m_first; }

    // The decode thread's cursor and the receiver's.
    PacketSlot *readCursor = nullptr;
    PacketSlot *writeCursor = nullptr;

    // Every slot free again (the caller keeps the receiver away meanwhile).
    void markAllFree();
    // Slots now holding a packet, and whether the next one the receiver writes is free.
    int filledCount() const;
    bool isWriteSlotFree() const;

private:
    int m_slotCount = 0;
    int m_slotSize = 0;
    PacketSlot *m_first = nullptr;
};
