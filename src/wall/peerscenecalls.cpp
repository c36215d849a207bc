/*
 * Holds at most one pending call and applies it once the canvas is idle and the pace since its
 * last call has passed. tryApply checks both and rearms a single-shot timer while either fails;
 * applyNow checks only that the canvas is idle.
 */
#include "wall/peerscenecalls.h"

#include "wall/sceneguard.h"

PeerSceneCalls::PeerSceneCalls(Busy busy, LastCall lastCallMs, QObject *parent)
    : QObject(parent), m_busy(std::move(busy)), m_lastCallMs(std::move(lastCallMs))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PeerSceneCalls::tryApply);
}

namespace {
const char kCallsName[] = "peerSceneCalls";
}

PeerSceneCalls *PeerSceneCalls::of(QObject *owner, Busy busy, LastCall lastCallMs)
{
    PeerSceneCalls *calls = owner->findChild<PeerSceneCalls *>(kCallsName, Qt::FindDirectChildrenOnly);
    if (!calls) {
        calls = new PeerSceneCalls(std::move(busy), std::move(lastCallMs), owner);
        calls->setObjectName(kCallsName);
    }
    return calls;
}

void PeerSceneCalls::request(Apply apply)
{
    const bool wasWaiting = waiting();
    m_apply = std::move(apply);
    // A call that was already waiting has its timer armed, so replacing the function is enough.
    if (!wasWaiting)
        tryApply();
}

bool PeerSceneCalls::applyNow()
{
    if (!m_apply || m_busy())
        return false;
    m_timer.stop();
    run();
    return true;
}

void PeerSceneCalls::run()
{
    const Apply apply = std::move(m_apply);
    // A moved-from std::function has no guaranteed state; clearing it makes waiting() false before
    // the call runs.
    m_apply = nullptr;
    apply();
}

bool PeerSceneCalls::applyWaiting(QObject *owner)
{
    PeerSceneCalls *calls = owner->findChild<PeerSceneCalls *>(kCallsName, Qt::FindDirectChildrenOnly);
    return calls && calls->applyNow();
}

void PeerSceneCalls::tryApply()
{
    if (!m_apply)
        return;
    if (m_busy()) {
        m_timer.start(kBusyRetryMs);
        return;
    }
    const qint64 now = SceneGuard::nowMs();
    const qint64 last = m_lastCallMs();
    if (SceneGuard::tooSoon(last, now)) {
        // Waits only for the remainder: with a pace of 500, a last call at 1000 and now at 1200,
        // that is 300 ms. The busy check is then made again.
        m_timer.start(int(qMax<qint64>(1, SceneGuard::kCallPaceMs - (now - last))));
        return;
    }
    run();
}
