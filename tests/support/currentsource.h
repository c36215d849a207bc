#pragma once

// UIData's current source for one test: a record builder and a guard that puts the
// previous current source back when it goes, also when a check fails. Header only: tests
// that use it link velstro_core.
#include "core/uidata.h"
#include "db/sourceinfo.h"

#include <QByteArray>

#include <cstring>

// A source record with the fields the page's drag and camera actions read; everything
// else zero.
inline SourceInfo sourceRecord(const QByteArray &id, const QByteArray &ip, int type, const QByteArray &mediaUrl,
                               bool viaServer = false)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, id.constData(), sizeof s.id - 1);
    std::strncpy(s.ip, ip.constData(), sizeof s.ip - 1);
    std::strncpy(s.name, id.constData(), sizeof s.name - 1);
    std::strncpy(s.media_url, mediaUrl.constData(), sizeof s.media_url - 1);
    s.type = type;
    s.b_server = viaServer ? 1 : 0;
    return s;
}

class CurrentSourceGuard
{
public:
    CurrentSourceGuard()
        : m_previous(UIData::instance()->getCurrentSource())
    {
    }
    ~CurrentSourceGuard() { UIData::instance()->setCurrentSource(m_previous); }
    CurrentSourceGuard(const CurrentSourceGuard &) = delete;
    CurrentSourceGuard &operator=(const CurrentSourceGuard &) = delete;

    void set(const SourceInfo &source) { UIData::instance()->setCurrentSource(source); }

private:
    SourceInfo m_previous;
};
