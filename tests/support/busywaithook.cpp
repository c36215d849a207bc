#include "busywaithook.h"

namespace {
BusyWaitHook *s_hook = nullptr;
} // namespace

BusyWaitHook::BusyWaitHook(std::function<void(int)> onSleep) : m_onSleep(std::move(onSleep))
{
    m_real = sqlite3_vfs_find(nullptr);
    if (!m_real || s_hook)
        return;
    // The default layer as it is, under another name, with only its sleep taken over:
    // files opened through it are the default layer's own.
    m_vfs = *m_real;
    m_vfs.pNext = nullptr;
    m_vfs.zName = "busywaithook";
    m_vfs.xSleep = &BusyWaitHook::sleep;
    s_hook = this;
    m_installed = sqlite3_vfs_register(&m_vfs, 1) == SQLITE_OK;
    if (!m_installed)
        s_hook = nullptr;
}

BusyWaitHook::~BusyWaitHook()
{
    if (!m_installed)
        return;
    sqlite3_vfs_unregister(&m_vfs);
    s_hook = nullptr;
}

int BusyWaitHook::sleep(sqlite3_vfs *vfs, int microseconds)
{
    BusyWaitHook *hook = s_hook;
    if (!hook || vfs != &hook->m_vfs) {
        sqlite3_vfs *fallback = sqlite3_vfs_find("unix");
        return fallback ? fallback->xSleep(fallback, microseconds) : 0;
    }
    hook->m_asked += microseconds;
    if (hook->m_onSleep)
        hook->m_onSleep(hook->m_asked);
    return hook->m_real->xSleep(hook->m_real, microseconds);
}
