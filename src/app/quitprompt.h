#pragma once

#include <QDialog>

class DbWorker;
class QLabel;

// The close after the event loop: stores what is queued to the database thread, within
// the close's bound, and names what it could not. A quit from the pages while writes wait
// for a file that does not take them first asks the operator (through the prompt): wait
// until they are stored, then quit, or quit without them. A close on a signal asks nothing
// and keeps its bound.
void closeStoringWhatWaits();

// The question: how many changes are not stored yet. Accepted: wait for them; rejected:
// quit without them.
class QuitWhileStoringDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuitWhileStoringDialog(int unstored, QWidget *parent = nullptr);
};

// Shown while the close waits for the file: how many changes are left. Accepts itself once
// every write is stored; rejected when the operator quits without them.
class QuitWaitingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuitWaitingDialog(DbWorker *worker, QWidget *parent = nullptr);

private:
    void update();

    DbWorker *m_worker;
    QLabel *m_text;
};
