#pragma once

#include <QMutex>
#include <QString>

#include <functional>

// Keeps one kind of line that a peer can repeat thousands of times a second from
// flooding the log: the first lines of a second (one unless told more) are written at
// once, the later ones are counted, and at most one summary line a second gives the count
// and the latest of them. Any thread; one per stream and kind of line.
class FloodLog
{
public:
    // Milliseconds of a monotonic clock; tests give their own.
    using Clock = std::function<qint64()>;
    // Where lines go; the debug log when empty.
    using Writer = std::function<void(const QString &line)>;

    static constexpr qint64 kIntervalMs = 1000;

    // burst: the lines of a quiet second's start written whole (at least 1).
    explicit FloodLog(Clock clock = {}, Writer writer = {}, int burst = 1);

    // One occurrence of the line (text as the debug log gets it, trailing newline included).
    void report(const QString &line);
    // Writes the summary of what was held back once its second is over; callers with
    // a loop of their own call it now and then, so a flood that stops is still counted.
    void flush();
    // Writes the summary of what was held back at once, as its owner ends.
    void finish();

    // Occurrences not yet written in a summary.
    int pending() const;
    // Nothing held back and the last second of lines over: a new line is written whole.
    bool quiet() const;
    // Summary line for count lines held back since the last one, the latest being line.
    static QString summary(const QString &line, int count);

private:
    void writeLocked(const QString &line);

    Clock m_clock;
    Writer m_writer;
    int m_burst = 1;
    mutable QMutex m_mutex;
    bool m_started = false;
    qint64 m_lastWritten = 0; // when the current second of lines began
    int m_writtenWhole = 0;   // lines written whole since then
    int m_pending = 0;
    QString m_latest;
};
