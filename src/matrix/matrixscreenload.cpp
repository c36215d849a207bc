// MatrixScreen: the decode load booked on the output. A window costs windowLoadOf the
// record it keeps; opening, replacing, closing, clearing and recounting change the
// current load only here, so what is booked is what is released.
#include "matrix/matrixscreen.h"

#include "matrix/matrixunitwindow.h"

#include <algorithm>

bool MatrixScreen::bookWindowLoad(const SourceInfo &source)
{
    const qint64 load = windowLoadOf(source);
    if (windows.size() != 1) {
        if (m_currentLoad + load > capacity)
            return false;
        m_currentLoad += load;
        return true;
    }
    // A second window moves the first to its sub stream: its record and its row say so,
    // so that closing it later takes off what it costs now. The decoder is not told.
    MatrixUnitWindow *first = windows.first().first;
    SourceInfo firstSub = first->sourceInfo;
    firstSub.stream_type = 1;
    const qint64 both = load + windowLoadOf(firstSub);
    if (both > capacity)
        return false;
    first->sourceInfo.stream_type = 1;
    storeWindowStreamType(first->windowId, 1);
    m_currentLoad = both;
    return true;
}

bool MatrixScreen::replaceWindowLoad(const SourceInfo &was, const SourceInfo &now)
{
    const qint64 changed = m_currentLoad - windowLoadOf(was) + windowLoadOf(now);
    if (changed > capacity)
        return false;
    m_currentLoad = std::max<qint64>(0, changed);
    return true;
}

void MatrixScreen::releaseWindowLoad(MatrixUnitWindow *window)
{
    if (!window)
        return;
    m_currentLoad = std::max<qint64>(0, m_currentLoad - windowLoadOf(window->sourceInfo));
}

void MatrixScreen::releaseAllWindowLoads()
{
    m_currentLoad = 0;
}

void MatrixScreen::recountWindowLoads()
{
    m_currentLoad = 0;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        m_currentLoad += windowLoadOf(entry.first->sourceInfo);
}
