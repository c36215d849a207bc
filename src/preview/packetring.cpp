/*
 * Links a fixed number of slots into a closed circle, each with its own mutex and mapped buffer,
 * and walks that circle to free or count them. The walks go by the slot count, because following
 * next never reaches a null. Both cursors start at the first slot, and nothing here moves them
 * afterwards.
 */
#include "preview/packetring.h"

#include <QMutexLocker>

#include <sys/mman.h>

namespace {

// Anonymous pages: reserved at once, backed by memory only where written, and given back
// whole when the ring goes.
char *reserve(int bytes)
{
    // A failed mmap returns MAP_FAILED, which is not null; turning it into null lets the
    // destructor's test skip a slot that has no mapping.
    void *p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char *>(p);
}

} // namespace

// At least one slot is made, so last is not null when the circle is closed below; a lone slot
// points to itself. A slot size of 0 or less leaves every buffer null.
PacketRing::PacketRing(int slotCount, int slotSize)
    : m_slotCount(slotCount > 0 ? slotCount : 1), m_slotSize(slotSize > 0 ? slotSize : 0)
{
    PacketSlot *last = nullptr;
    for (int i = 0; i < m_slotCount; ++i) {
        auto *slot = new PacketSlot;
        if (m_slotSize > 0)
            slot->buffer = reserve(m_slotSize);
        if (last)
            last->next = slot;
        else
            m_first = slot;
        last = slot;
    }
    last->next = m_first;
    readCursor = m_first;
    writeCursor = m_first;
}

PacketRing::~PacketRing()
{
    PacketSlot *slot = m_first;
    for (int i = 0; i < m_slotCount; ++i) {
        // The link is read before the slot that holds it is deleted.
        PacketSlot *next = slot->next;
        if (slot->buffer)
            munmap(slot->buffer, size_t(m_slotSize));
        delete slot;
        slot = next;
    }
}

void PacketRing::markAllFree()
{
    PacketSlot *slot = m_first;
    for (int i = 0; i < m_slotCount; ++i, slot = slot->next) {
        QMutexLocker lock(&slot->mutex);
        slot->state = PacketSlot::kFree;
        slot->length = 0;
    }
}

int PacketRing::filledCount() const
{
    // Slots are locked one after another, so with both threads running the sum may already be out
    // of date when it returns.
    int filled = 0;
    PacketSlot *slot = m_first;
    for (int i = 0; i < m_slotCount; ++i, slot = slot->next) {
        QMutexLocker lock(&slot->mutex);
        filled += slot->state == PacketSlot::kFilled ? 1 : 0;
    }
    return filled;
}

bool PacketRing::isWriteSlotFree() const
{
    PacketSlot *slot = writeCursor;
    QMutexLocker lock(&slot->mutex);
    return slot->state == PacketSlot::kFree;
}
