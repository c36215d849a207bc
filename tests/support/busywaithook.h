#pragma once

#include <sqlite3.h>

#include <functional>

// While it lives, the connections opened in this process sleep through SQLite's default
// file layer with onSleep called before each sleep of a busy wait (a connection waiting
// for another connection's lock), with the microseconds the connection has asked to sleep
// so far, this sleep included. A test thus acts at a point of the wait SQLite itself
// counts, however late a thread of its own would run on a loaded machine. One at a time;
// connections opened through it are closed before it goes.
class BusyWaitHook
{
public:
    explicit BusyWaitHook(std::function<void(int askedMicroseconds)> onSleep);
    ~BusyWaitHook();
    BusyWaitHook(const BusyWaitHook &) = delete;
    BusyWaitHook &operator=(const BusyWaitHook &) = delete;

    bool isInstalled() const { return m_installed; }

private:
    static int sleep(sqlite3_vfs *vfs, int microseconds);

    sqlite3_vfs m_vfs{};
    sqlite3_vfs *m_real = nullptr;
    std::function<void(int)> m_onSleep;
    int m_asked = 0;
    bool m_installed = false;
};
