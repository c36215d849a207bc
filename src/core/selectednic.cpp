/*
 * Keeps the chosen address behind a mutex and hands out copies of it.
 */
#include "core/selectednic.h"

#include "core/globaldata.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_selectedNicMutex;
QString g_selectedNicIp;

} // namespace

QString selectedNicIp()
{
    QMutexLocker lock(&g_selectedNicMutex);
    return g_selectedNicIp;
}

void setSelectedNicIp(const QString &ip)
{
    {
        // The lock is released before GlobalData is called, so that call runs without it.
        QMutexLocker lock(&g_selectedNicMutex);
        g_selectedNicIp = ip;
    }
    GlobalData::instance()->setSelectedLocalIp(ip);
}
