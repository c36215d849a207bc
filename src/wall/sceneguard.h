#pragma once

#include <QtGlobal>

#include <functional>

// The pace of scene calls on the canvases (walls and matrices): a call within 500 ms of
// the last accepted one is refused. The clock is replaceable so that tests can set it.
namespace SceneGuard {

constexpr qint64 kCallPaceMs = 500;

using Clock = std::function<qint64()>;
// An empty clock restores the system's milliseconds since the epoch.
void setClock(Clock clock);
qint64 nowMs();
// True when a call at now comes too soon after the accepted call at last: 0 to 499 ms
// after it. A negative gap (the clock was set back) is not too soon.
bool tooSoon(qint64 last, qint64 now);

} // namespace SceneGuard
