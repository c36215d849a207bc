/*
 * Calls are formatted as text and collected in one list that the whole process shares until
 * somebody takes it.
 */
#include "pages/outputwidget.h"

namespace {

QStringList &recordedCalls()
{
    static QStringList calls;
    return calls;
}

} // namespace

void OutputWidget::addNodeToMatrix(const QString &ip, int nodeId, int width, int height, int hz, int matrixId,
                                   int audioMode, int protocol)
{
    recordedCalls() << QStringLiteral("addNodeToMatrix(%1,%2,%3,%4,%5,%6,%7,%8)")
                           .arg(ip)
                           .arg(nodeId)
                           .arg(width)
                           .arg(height)
                           .arg(hz)
                           .arg(matrixId)
                           .arg(audioMode)
                           .arg(protocol);
}

QStringList OutputWidget::takeCalls()
{
    QStringList calls;
    // Swapping with the empty local list hands the calls over and empties the store, so a second
    // take in a row returns nothing.
    calls.swap(recordedCalls());
    return calls;
}
