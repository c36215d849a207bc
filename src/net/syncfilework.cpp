#include "net/syncfilework.h"

void SyncFileWork::setPeer(const QString &ip, int port)
{
    m_ip = ip;
    m_port = port;
}

void SyncFileWork::doWork(int mode)
{
    Q_UNUSED(mode);
}
