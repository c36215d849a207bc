#pragma once

#include <QtGlobal>

#include <functional>

// The time of the canvas windows' double tap: a second touch that begins within
// kDoubleTapMs of the first is a double tap. The windows' timers only wake them; whether
// the first tap's time is over is read from this clock, which tests replace to drive the
// taps without depending on how fast the machine turns its event loop.
namespace TapClock {

constexpr int kDoubleTapMs = 220;

using Clock = std::function<qint64()>;
// An empty clock restores the system's monotonic milliseconds.
void setClock(Clock clock);
qint64 nowMs();
// Milliseconds left of the double-tap time of a first tap at firstTapMs; 0 when it is over.
int leftMs(qint64 firstTapMs);

} // namespace TapClock
