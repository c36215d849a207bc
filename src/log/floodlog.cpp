/*
 * Decides under one mutex whether a line is written whole or only counted. report() writes up to
 * the burst and then counts; the count goes out as a summary through a later report(), flush() or
 * finish(), each of which resets it and starts a new interval.
 */
#include "log/floodlog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

FloodLog::FloodLog(Clock clock, Writer writer, int burst)
    : m_clock(clock ? std::move(clock) : Clock(&monotonicMs)), m_writer(std::move(writer)), m_burst(qMax(1, burst))
{
}

QString FloodLog::summary(const QString &line, int count)
{
    QString text = line;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return QStringLiteral("%1 (%2 more since the last such line)\n").arg(text).arg(count);
}

// Runs with m_mutex held, which is not recursive: a writer that calls back into the same FloodLog
// would deadlock.
void FloodLog::writeLocked(const QString &line)
{
    if (m_writer)
        m_writer(line);
    else
        qDebug("%s", qPrintable(line));
}

void FloodLog::report(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock();
    if (!m_started || (m_pending == 0 && now - m_lastWritten >= kIntervalMs)) {
        m_started = true;
        m_lastWritten = now;
        m_writtenWhole = 1;
        writeLocked(line);
        return;
    }
    if (m_pending == 0 && m_writtenWhole < m_burst) {
        ++m_writtenWhole;
        writeLocked(line);
        return;
    }
    ++m_pending;
    m_latest = line;
    // With a burst of 1 and lines at 0, 200, 400 and 1100 ms, the first is written whole, the next
    // two are counted, and the fourth brings out a summary of 3 that shows its own text.
    if (now - m_lastWritten >= kIntervalMs) {
        writeLocked(summary(m_latest, m_pending));
        m_pending = 0;
        m_lastWritten = now;
        m_writtenWhole = m_burst; // still a flood: its next second is summed up too
    }
}

void FloodLog::flush()
{
    QMutexLocker lock(&m_mutex);
    if (m_pending == 0)
        return;
    const qint64 now = m_clock();
    if (now - m_lastWritten < kIntervalMs)
        return;
    writeLocked(summary(m_latest, m_pending));
    m_pending = 0;
    m_lastWritten = now;
    m_writtenWhole = m_burst;
}

// Skips flush()'s interval check, so a count less than a second old is not lost.
void FloodLog::finish()
{
    QMutexLocker lock(&m_mutex);
    if (m_pending == 0)
        return;
    writeLocked(summary(m_latest, m_pending));
    m_pending = 0;
    m_lastWritten = m_clock();
}

int FloodLog::pending() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending;
}

bool FloodLog::quiet() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending == 0 && (!m_started || m_clock() - m_lastWritten >= kIntervalMs);
}
