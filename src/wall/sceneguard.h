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
// True when a request at now comes too soon after the accepted one at last: 0 to
// paceMs - 1 ms after it. A negative gap (the clock was set back) is not too soon. The
// one comparison of every paced request of the canvases (scene calls, a matrix's
// hide and show).
bool tooSoon(qint64 last, qint64 now, qint64 paceMs = kCallPaceMs);

} // namespace SceneGuard
