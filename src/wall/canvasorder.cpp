#include "wall/canvasorder.h"

#include "wall/pollqueries.h"
#include "wall/sceneguard.h"

#include <QElapsedTimer>
#include <QMetaObject>

CanvasOrder::CanvasOrder(QObject *parent) : QObject(parent)
{
    m_paceTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, &CanvasOrder::pump);
}

CanvasOrder::~CanvasOrder()
{
    // Steps still held keep no pointer to a gone order.
    for (const StepPtr &step : m_steps)
        step->m_order = nullptr;
    for (const StepPtr &step : m_spliced)
        step->m_order = nullptr;
}

void CanvasOrder::Step::setReady()
{
    m_ready = true;
    if (m_order)
        m_order->pump();
}

CanvasOrder::StepPtr CanvasOrder::waitFor(const QString &what, Start start)
{
    auto step = std::make_shared<Step>();
    step->m_what = what;
    step->m_start = std::move(start);
    step->m_order = this;
    enqueue(step);
    return step;
}

void CanvasOrder::enqueue(const StepPtr &step)
{
    if (m_changeDepth > 0)
        m_spliced.push_back(step);
    else
        m_steps.push_back(step);
}

void CanvasOrder::runChange(const std::function<void()> &change)
{
    ++m_changeDepth;
    change();
    if (--m_changeDepth == 0 && !m_spliced.empty()) {
        // In its turn: ahead of what was queued behind the change.
        m_steps.insert(m_steps.begin(), m_spliced.begin(), m_spliced.end());
        m_spliced.clear();
    }
}

CanvasOrder::StepPtr CanvasOrder::waitForPeerCall(const QString &what, Start start)
{
    // Calls that come meanwhile are one: an earlier call not yet started gives way.
    for (const std::deque<StepPtr> *steps : {&m_steps, &m_spliced}) {
        for (const StepPtr &earlier : *steps) {
            if (earlier->m_peerCall && !earlier->m_started) {
                earlier->m_started = true;
                earlier->m_finished = true;
            }
        }
    }
    StepPtr step = waitFor(what, std::move(start));
    step->m_peerCall = true;
    return step;
}

void CanvasOrder::setPace(LastCall lastCallMs)
{
    m_lastCallMs = std::move(lastCallMs);
}

void CanvasOrder::then(std::function<void()> change)
{
    if (idle() || (m_changeDepth > 0 && m_spliced.empty())) {
        runChange(change);
        return;
    }
    auto step = std::make_shared<Step>();
    step->m_change = std::move(change);
    step->m_ready = true;
    step->m_order = this;
    enqueue(step);
}

void CanvasOrder::planStep(int wallType, int wallId, qint64 &lastCallMs, const std::function<void()> &refuse,
                           std::function<void()> call)
{
    const qint64 now = SceneGuard::nowMs();
    if (SceneGuard::tooSoon(lastCallMs, now)) {
        refuse();
        return;
    }
    // Paced from when the plan asked: a step that waited is not refused for it.
    lastCallMs = now;
    // A step that waited is dropped when its plan ended meanwhile, as the plan runner
    // drops one still posted when the plan stops.
    auto waited = std::make_shared<bool>(false);
    then([wallType, wallId, call, waited] {
        if (!*waited || PollQueries::isWallPlanRunning(wallType, wallId))
            call();
    });
    *waited = true;
}

void CanvasOrder::hurry()
{
    m_hurry = true;
    pump();
    m_hurry = false;
}

bool CanvasOrder::waitsForPeerCall() const
{
    for (const std::deque<StepPtr> *steps : {&m_steps, &m_spliced}) {
        for (const StepPtr &step : *steps) {
            if (step->m_peerCall && !step->m_started)
                return true;
        }
    }
    return false;
}

QString CanvasOrder::waitingFor() const
{
    for (const std::deque<StepPtr> *steps : {&m_steps, &m_spliced}) {
        for (const StepPtr &step : *steps) {
            if (!step->m_finished && !step->m_what.isEmpty())
                return step->m_what;
        }
    }
    return QString();
}

void CanvasOrder::pump()
{
    // A step started from inside another's start or done is taken by the loop below.
    if (m_pumping)
        return;
    m_pumping = true;
    QElapsedTimer slice;
    slice.start();
    while (!m_steps.empty()) {
        // A long run of changes that waited (a file held for minutes) goes in slices, the
        // event loop turning between them; an edit about to be checked takes them all.
        if (!m_hurry && slice.elapsed() >= kSliceMs) {
            if (!m_slicePosted) {
                m_slicePosted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_slicePosted = false;
                        pump();
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        const StepPtr step = m_steps.front();
        if (step->m_finished) {
            m_steps.pop_front();
            continue;
        }
        if (step->m_started || !step->m_ready)
            break;
        if (step->m_peerCall && m_lastCallMs && !m_hurry) {
            const qint64 now = SceneGuard::nowMs();
            const qint64 last = m_lastCallMs();
            if (SceneGuard::tooSoon(last, now)) {
                m_paceTimer.start(int(qBound<qint64>(1, SceneGuard::kCallPaceMs - (now - last), kRetryMs)));
                break;
            }
        }
        if (step->m_change) {
            m_steps.pop_front();
            ++m_progress;
            runChange(step->m_change);
            continue;
        }
        step->m_started = true;
        ++m_progress;
        const std::weak_ptr<Step> weak = step;
        step->m_start([this, weak] {
            const StepPtr done = weak.lock();
            if (!done || done->m_finished)
                return;
            done->m_finished = true;
            // An order already gone has let go of its steps.
            if (done->m_order != this)
                return;
            ++m_progress;
            pump();
        });
    }
    m_pumping = false;
}
