#pragma once

#include <QObject>

#include <atomic>

// Settings and UI state. Stand-in until the settings object lands: values live in
// memory only; vlan_mode is read by worker threads, hence atomic.
class UIData : public QObject
{
    Q_OBJECT
public:
    static UIData *instance();

    int getVlanMode() const { return m_vlanMode.load(); }
    void setVlanMode(int mode) { m_vlanMode.store(mode); }

    int getLanguage() const { return m_language; }
    void setLanguage(int language) { m_language = language; }

    int getSearchMode() const { return m_searchMode; }
    void setSearchMode(int mode) { m_searchMode = mode; }

private:
    UIData();
    std::atomic<int> m_vlanMode{0};
    int m_language = 2; // replaced from the system locale at construction
    int m_searchMode = 0;
};
