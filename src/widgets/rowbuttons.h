#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;

// One button of a table row: its object name (tests and style sheets find it by that)
// and its text.
struct RowButton
{
    const char *name;
    QString text;
};

// A table cell holding the row's buttons side by side, centred; the buttons come back
// in the order given, for the caller to connect.
QWidget *makeRowButtonCell(QWidget *parent, const QList<RowButton> &buttons, QList<QPushButton *> *made);
