#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>
#include <functional>

// Reads a count once per turn of the event loop (a zero timer on the thread that makes
// it) and keeps each value that differs from the one before. Work done in slices shows
// the values between its start and its end; work done inside one handler shows only
// the two ends, however fast or slowly the machine runs.
class TurnSampler : public QObject
{
public:
    explicit TurnSampler(std::function<int()> read) : m_read(std::move(read))
    {
        m_seen << m_read();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const int now = m_read();
            if (now != m_seen.last())
                m_seen << now;
        });
        m_timer.start(0);
    }
    void stop() { m_timer.stop(); }
    const QVector<int> &seen() const { return m_seen; }
    // Values seen strictly between low and high.
    int between(int low, int high) const
    {
        int n = 0;
        for (int v : m_seen)
            n += v > low && v < high;
        return n;
    }

private:
    std::function<int()> m_read;
    QTimer m_timer;
    QVector<int> m_seen;
};
