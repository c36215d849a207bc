#pragma once

#include "db/dbworker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// One kind of read a view needs from the main file (its list, the numbers a search starts
// from): made on the database thread after the writes queued before it, so it never fails
// because another program holds the file or a write waits, and never reads around what the
// views were told. The view keeps what it shows until show runs on the GUI thread; while
// the file keeps the read waiting, the database banner says so. Only the newest read of
// one ViewRead is shown. Owned by the view it shows in (GUI thread).
class ViewRead
{
public:
    explicit ViewRead(QObject *view) : m_view(view) {}
    ViewRead(const ViewRead &) = delete;
    ViewRead &operator=(const ViewRead &) = delete;

    // read(result) fills a fresh Result on the database thread (it may run again when the
    // transaction is repeated); show(result) runs on the GUI thread once it is made,
    // unless a newer read was asked meanwhile or the view is gone.
    template<class Result>
    void read(std::function<void(Result &)> read, std::function<void(Result &)> show, const QString &label)
    {
        auto result = std::make_shared<Result>();
        const quint64 serial = ++m_serial;
        m_reading = true;
        DbWorker::instance()->post(
            [result, read = std::move(read)] {
                *result = Result();
                read(*result);
            },
            m_view,
            [this, serial, result, show = std::move(show)] {
                if (serial != m_serial)
                    return;
                m_reading = false;
                show(*result);
            },
            label);
    }

    // A read is on its way.
    bool reading() const { return m_reading; }

private:
    QObject *m_view;
    quint64 m_serial = 0;
    bool m_reading = false;
};
