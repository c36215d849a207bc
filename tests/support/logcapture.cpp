#include "logcapture.h"

#include <QMutexLocker>

namespace {
// A thread of an earlier test (a decode thread that has not ended yet) may log at any
// time: the handler uses the capture only under this mutex, and a capture is installed
// and removed under it, so none is used while it is made or destroyed.
QMutex g_handlerMutex;
LogCapture *g_active = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_handlerMutex);
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&g_handlerMutex);
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    QMutexLocker handlerLock(&g_handlerMutex);
    LogCapture *self = g_active;
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_lines << msg;
        self->m_types << type;
    }
    // Never into another capture's handler: that would take the mutex again.
    if (self->m_previous && self->m_previous != &LogCapture::handler &&
        qEnvironmentVariableIsSet("VELSTRO_TEST_ECHO_LOG"))
        self->m_previous(type, ctx, msg);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QList<QtMsgType> LogCapture::types() const
{
    QMutexLocker lock(&m_mutex);
    return m_types;
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QString &l : m_lines)
        n += l.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
    m_types.clear();
}
