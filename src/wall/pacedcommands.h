#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

// The queue in which a canvas makes the new windows of a large scene rebuild.
constexpr const char *kRebuildSlicesName = "sceneRebuild";

// Steps run from a queue by a timer, so that the GUI thread keeps answering while a long
// run goes on: commands that the nodes take one at a time with a pause after each
// (pushing every stored scene of a canvas: one step per turn, 10 ms apart), or a large
// rebuild that yields to the event loop between slices (many steps per turn, no pause).
class PacedCommands : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit PacedCommands(int gapMs, int perTurn = 1, QObject *parent = nullptr);

    // The queue of owner named name, made as its child on first use; it ends with its owner.
    static PacedCommands *of(QObject *owner, const QString &name, int gapMs, int perTurn = 1);

    // True from start until done has run.
    bool isRunning() const { return m_running; }
    // Runs the first perTurn steps at once and each further perTurn gapMs after the ones
    // before; gapMs after the last, done runs. A queue that is running is left alone: false.
    bool start(QVector<Step> steps, Step done);

    // Drops the steps not yet run and runs done at once (the canvas was cleared under a
    // rebuild); nothing when the named queue of owner is not running.
    static void skipRest(QObject *owner, const QString &name);
    // Runs the steps not yet run at once, then done (a local change needs every step
    // made first); nothing when the named queue of owner is not running.
    static void runRest(QObject *owner, const QString &name);

private:
    void runNext();

    QTimer m_timer;
    QVector<Step> m_steps;
    Step m_done;
    int m_perTurn;
    int m_next = 0;
    bool m_running = false;
};
