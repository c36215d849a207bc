#pragma once

// How long a test waits for an event that must come before it calls the wait a hang: a
// guard, not a figure. A loaded machine may take seconds to schedule a worker, so the
// guard is far above any such delay; a bound that a test means to prove is measured
// against the same run instead.
constexpr int kHangGuardMs = 30000;
