#include "logcapture.h"

#include <QMutexLocker>
#include <atomic>

namespace {
std::atomic<LogCapture *> g_active{nullptr};
}

LogCapture::LogCapture()
{
    g_active.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active.store(nullptr);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    LogCapture *self = g_active.load();
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_lines << msg;
        self->m_types << type;
    }
    if (self->m_previous && qEnvironmentVariableIsSet("VELSTRO_TEST_ECHO_LOG"))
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
