#pragma once

#include "db/dbworker.h"

#include <QObject>

// Whether the main file keeps the operator waiting, as every banner says it: writes or
// reads queued to the database thread that the file does not take yet (the worker's
// state), or a table operation of the GUI thread that could not be made because another
// program holds the file or the file fails, also with nothing queued. The latter lasts
// until a probe queued to the database thread behind it reaches the file. GUI thread.
class DbFileWait : public QObject
{
    Q_OBJECT
public:
    enum class Reason { None, Held, Failing };

    // Made on first use, on the GUI thread.
    static DbFileWait *instance();
    Reason reason() const;

    // A table operation of the GUI thread could not be made: held when another connection
    // holds the file, else the file fails; opens when the file itself opened (a file that
    // does not open is not probed: the next commit of the database thread ends the wait).
    // Called by the connection layer; nothing is followed before a banner made the
    // instance.
    static void noteGuiFailure(bool held, bool opens = true);
    // A table operation of the GUI thread opened the file (called by the connection
    // layer): a wait that began with a file that did not open ends.
    static void noteGuiOpened();
    // How many table operations of the GUI thread have failed so: a caller that compares
    // it around a read of its own knows whether the read was made (any thread).
    static quint64 guiFailures();

signals:
    void changed(DbFileWait::Reason reason);

private:
    DbFileWait();
    void markFailure(bool held, bool opens);
    void onCommitted();
    void onWorkerState(DbWorker::State state);
    void update();

    DbWorker::State m_worker = DbWorker::State::Storing;
    Reason m_gui = Reason::None;
    Reason m_shown = Reason::None;
    bool m_probing = false;
    bool m_updatePosted = false;
};

Q_DECLARE_METATYPE(DbFileWait::Reason)
