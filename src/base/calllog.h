#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>

#include <functional>

// The text of one call, "name(a,b,c)", with every argument as QDebug prints it unquoted.
// Stand-ins of views that are not written yet keep such texts, so the code that drives
// them can be checked call by call.
template<typename... Args>
QString callText(const char *name, const Args &...args)
{
    QString text;
    QDebug out(&text);
    out.noquote().nospace() << name << '(';
    int index = 0;
    ((out << (index++ ? "," : "") << args), ...);
    out << ')';
    return text;
}

// The calls one stand-in received, in order.
struct CallLog
{
    QStringList calls;
    // Runs inside every recorded call, after it is recorded, so a test can have the
    // stand-in emit its signals at that moment.
    std::function<void(const QString &call)> during;

    template<typename... Args>
    void add(const char *name, const Args &...args)
    {
        calls.append(callText(name, args...));
        if (during)
            during(calls.constLast());
    }
    // The calls whose name is name, for checking one kind of call among many.
    QStringList named(const QString &name) const
    {
        QStringList out;
        for (const QString &call : calls)
            if (call.startsWith(name + QLatin1Char('(')))
                out.append(call);
        return out;
    }
};
