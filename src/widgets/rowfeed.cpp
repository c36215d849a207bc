/*
 * Calls a stored callback row by row, a first batch inside start() and the rest from a
 * zero-interval single-shot timer, rearmed while rows remain.
 */
#include "widgets/rowfeed.h"

#include <QElapsedTimer>

RowFeed::RowFeed(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { addFor(kSliceMs); });
}

void RowFeed::start(int count, std::function<void(int)> add)
{
    m_timer.stop();
    m_add = std::move(add);
    m_count = count;
    m_next = 0;
    const int first = qMin(count, kFirstRows);
    while (m_next < first)
        m_add(m_next++);
    if (busy())
        m_timer.start();
    else
        emit finished();
}

void RowFeed::finish()
{
    if (busy())
        addFor(-1);
}

void RowFeed::stop()
{
    m_timer.stop();
    // Makes busy() false without emitting finished().
    m_count = m_next;
}

void RowFeed::addFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The clock is read between rows, so one slow row can overrun the slice.
    while (busy() && (ms < 0 || clock.elapsed() < ms))
        m_add(m_next++);
    if (busy()) {
        m_timer.start();
        return;
    }
    // finish() can get here with a timeout still pending.
    m_timer.stop();
    emit finished();
}
