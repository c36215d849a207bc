#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Records every Qt message while it lives (and still passes it on to the previous
// handler), so tests can check what was logged.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    QList<QtMsgType> types() const;
    bool contains(const QString &text) const; // any line containing text
    int count(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg);
    mutable QMutex m_mutex;
    QStringList m_lines;
    QList<QtMsgType> m_types;
    QtMessageHandler m_previous = nullptr;
};
