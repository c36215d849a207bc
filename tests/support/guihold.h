#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Whether a piece of work held the GUI thread, judged against the same run rather than in
// milliseconds. A GuiProbe first times the idle GUI thread: its 90th percentile, so one
// stall of the baseline does not loosen the bound. While the work runs, a wait above
// factor times that, and the longest single stall of a free thread beside it in the same
// run (what load alone could have cost one call), counts as a hold; the holds must add up to under a fifth of the
// work's own length, and at most two holds may exceed a tenth of it. A stall of the whole
// process on a loaded machine can hold one run, so a run that fails is played once more
// before its figures count: a fault that holds the GUI thread holds it in every run.
struct GuiHoldFigures
{
    qint64 runMs = 0;      // the work's own length
    qint64 idleMs = 0;     // the idle 90th percentile
    int factor = 0;
    qint64 stalledMs = 0;  // the longest single stall of a thread beside the probe
    qint64 longWaitMs = 0; // waits above this are holds
    qint64 heldMs = 0;     // the holds, added up
    int veryLong = 0;      // holds above a tenth of the run
    qint64 longestMs = 0;
    qint64 medianMs = 0;   // of the waits during the work
    qint64 ninetiethMs = 0;
    int answered = 0;      // probe calls that ran during the work

    bool held() const { return answered == 0 || veryLong > 2 || heldMs * 5 >= runMs; }
    QString text() const;
};

class GuiHoldCheck
{
public:
    explicit GuiHoldCheck(int factor = 10) : m_factor(factor) {}

    // Runs work(attempt) with the probe on: attempt 0, and attempt 1 when the GUI was held
    // in the first. before(attempt), when given, runs first each time, outside the probe
    // and the clock (sets up what the work starts from). The idle baseline is taken
    // first, once. Returns the figures of the last attempt (runMs 0 when the idle GUI did
    // not answer or the test failed meanwhile).
    GuiHoldFigures measure(const std::function<void(int attempt)> &work,
                           const std::function<void(int attempt)> &before = {});

    // Takes the idle baseline now, before a test starts work that goes on by itself (a
    // running poller) and would otherwise count in it. False when the GUI did not answer.
    bool takeBaseline();

private:

    int m_factor;
    qint64 m_idleMs = -1;
};
