#pragma once

#include <QString>
#include <QStringList>

// Stand-in for the wall set-up's output page until it lands: adding a decoder to a
// matrix writes no row and sends no command; it only records the call, in order, so the
// page manager's writer can be checked.
class OutputWidget
{
public:
    static void addNodeToMatrix(const QString &ip, int nodeId, int width, int height, int hz, int matrixId,
                                int audioMode, int protocol);
    // The calls recorded since the last take, each as
    // "addNodeToMatrix(ip,nodeId,width,height,hz,matrixId,audioMode,protocol)".
    static QStringList takeCalls();
};
