#pragma once

#include <QtGlobal>

#include <functional>
#include <utility>

// A millisecond clock that tests replace: the system's clock it was made with until one
// is set; an empty clock restores the system's.
class SettableClock
{
public:
    using Clock = std::function<qint64()>;
    explicit SettableClock(Clock system) : m_system(std::move(system)) {}
    void set(Clock clock) { m_set = std::move(clock); }
    qint64 now() const { return m_set ? m_set() : m_system(); }

private:
    Clock m_system;
    Clock m_set;
};
