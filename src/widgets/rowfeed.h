#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Adds the rows of a list a slice at a time, so that a window listing thousands of stored
// rows answers the operator while it fills: the first kFirstRows at once (a short list is
// whole when its window shows), the rest in later turns of the event loop, each turn
// about kSliceMs of work. GUI thread only.
class RowFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstRows = 64;
    static constexpr int kSliceMs = 15;

    explicit RowFeed(QObject *parent = nullptr);

    // Calls add(i) for i = 0 .. count - 1 in that order; replaces a feed under way (its
    // rows not yet added are dropped).
    void start(int count, std::function<void(int)> add);
    // Adds every row still to come, now: for whatever needs the whole list.
    void finish();
    // Drops the rows still to come.
    void stop();
    bool busy() const { return m_next < m_count; }

signals:
    // The last row was added.
    void finished();

private:
    void addFor(int ms);

    std::function<void(int)> m_add;
    int m_count = 0;
    int m_next = 0;
    QTimer m_timer;
};
