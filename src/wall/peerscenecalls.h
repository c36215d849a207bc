#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Scene calls another operator PC made on one canvas (a wall or a matrix page). The
// management link has already called the scene in the database, so such a call is never
// refused, only put off by the canvas's own guard: while a call is applied, or within
// 500 ms of the last accepted one, it waits. Calls that come meanwhile are one: the
// rebuild reads the rows as they stand then, so the last call wins.
class PeerSceneCalls : public QObject
{
    Q_OBJECT
public:
    using Busy = std::function<bool()>;
    using LastCall = std::function<qint64()>;
    using Apply = std::function<void()>;

    PeerSceneCalls(Busy busy, LastCall lastCallMs, QObject *parent);
    // The calls of owner, made as its child on first use from busy and lastCallMs.
    static PeerSceneCalls *of(QObject *owner, Busy busy, LastCall lastCallMs);

    // Applies at once when the guard lets it, else as soon as it does; a waiting call is
    // replaced by this one.
    void request(Apply apply);
    bool waiting() const { return bool(m_apply); }
    // An operator edit is about to be checked: the waiting call is applied now, its pace
    // not waited for (the scene is already in the rows the edit will change). Nothing
    // while the canvas is busy; true when a call was applied.
    bool applyNow();
    // applyNow on the calls of owner, if it has any.
    static bool applyWaiting(QObject *owner);

    // How often a call waiting for a busy canvas looks again.
    static constexpr int kBusyRetryMs = 50;

private:
    void tryApply();
    // The waiting call, taken first: it may ask for the next one.
    void run();

    Busy m_busy;
    LastCall m_lastCallMs;
    Apply m_apply;
    QTimer m_timer;
};
