#pragma once

#include <QLabel>
#include <QString>

#include "db/filewait.h"

// A one-line notice across the top of a page that stays for as long as a state lasts (the
// database held by another program), above the page's controls but letting every click
// through to them. GUI thread only.
class StateBanner : public QLabel
{
    Q_OBJECT
public:
    explicit StateBanner(QWidget *page);
    // Shown with text on top of the page; an empty text hides it.
    void showText(const QString &text);
    // From now on says, for as long as it lasts, that the database file keeps the
    // operator waiting (a read or a write of the program waits on it), and why.
    void followDatabase();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void showDatabase(DbFileWait::Reason reason);
};
