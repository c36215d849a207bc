#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

// Commands that the nodes take one at a time, with a pause after each (pushing every
// stored scene of a canvas): a timer runs them from a queue, so the GUI thread never
// sleeps between them and keeps answering while a long push goes out.
class PacedCommands : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit PacedCommands(int gapMs, QObject *parent = nullptr);

    // The queue of owner named name, made as its child on first use; it ends with its owner.
    static PacedCommands *of(QObject *owner, const QString &name, int gapMs);

    // True from start until done has run.
    bool isRunning() const { return m_running; }
    // Runs the first step at once and each further one gapMs after the one before; gapMs
    // after the last, done runs. A queue that is running is left alone: false.
    bool start(QVector<Step> steps, Step done);

private:
    void runNext();

    QTimer m_timer;
    QVector<Step> m_steps;
    Step m_done;
    int m_next = 0;
    bool m_running = false;
};
