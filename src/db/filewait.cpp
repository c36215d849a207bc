#include "db/filewait.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace {
std::atomic<quint64> s_guiFailures{0};
// A wait began with a file that did not open (GUI thread).
std::atomic<bool> s_unopened{false};
// Made by the first banner that follows the file (GUI thread).
DbFileWait *s_made = nullptr;
} // namespace

DbFileWait *DbFileWait::instance()
{
    static DbFileWait *self = [] {
        qRegisterMetaType<DbFileWait::Reason>("DbFileWait::Reason");
        s_made = new DbFileWait;
        return s_made;
    }();
    return self;
}

DbFileWait::DbFileWait()
{
    DbWorker *worker = DbWorker::instance();
    m_worker = worker->state();
    connect(worker, &DbWorker::stateChanged, this, &DbFileWait::onWorkerState);
    connect(worker, &DbWorker::committed, this, &DbFileWait::onCommitted);
    m_shown = reason();
}

DbFileWait::Reason DbFileWait::reason() const
{
    if (m_worker == DbWorker::State::HeldElsewhere)
        return Reason::Held;
    if (m_worker == DbWorker::State::Failing)
        return Reason::Failing;
    return m_gui;
}

void DbFileWait::noteGuiFailure(bool held, bool opens)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    s_guiFailures.fetch_add(1);
    // Only a banner asks how long the wait lasts: without one, no probe holds the
    // database thread (and the process-wide lock with it) behind another program's hold.
    if (!s_made)
        return;
    if (!opens)
        s_unopened = true;
    s_made->markFailure(held, opens);
}

void DbFileWait::noteGuiOpened()
{
    if (!s_unopened || !s_made)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    s_unopened = false;
    s_made->onCommitted();
}

quint64 DbFileWait::guiFailures()
{
    return s_guiFailures.load();
}

void DbFileWait::markFailure(bool held, bool opens)
{
    const Reason reason = held ? Reason::Held : Reason::Failing;
    if (m_gui != Reason::Held)
        m_gui = reason;
    update();
    // With writes queued, their commit ends the wait (onCommitted).
    if (m_probing || !opens || DbWorker::instance()->backlog() > 0)
        return;
    // With nothing queued, a probe reaches the file once it lets the database thread in;
    // the worker's state says meanwhile what keeps it, and the report ends the wait.
    m_probing = true;
    DbWorker::instance()->post(
        [] {}, this,
        [this] {
            m_probing = false;
            m_gui = Reason::None;
            update();
        },
        QStringLiteral("a probe of the database file"));
}

void DbFileWait::onCommitted()
{
    // The file took a commit: a wait no probe follows ends here.
    if (!m_probing && m_gui != Reason::None) {
        m_gui = Reason::None;
        update();
    }
}

void DbFileWait::onWorkerState(DbWorker::State state)
{
    m_worker = state;
    update();
}

void DbFileWait::update()
{
    // Told after the operation that failed has ended: what the change runs never meets it.
    if (m_updatePosted)
        return;
    m_updatePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updatePosted = false;
            const Reason now = reason();
            if (now == m_shown)
                return;
            m_shown = now;
            emit changed(now);
        },
        Qt::QueuedConnection);
}
