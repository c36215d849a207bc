#pragma once

#include <QLabel>
#include <QString>

#include "db/filewait.h"

// A one-line notice near the top of a page that stays for as long as a state lasts (the
// database held by another program), above the page's controls but letting every click
// through to them. It takes the widest stretch across the top that no visible control of
// the page lies in (lower down when none is wide enough), sized to its whole text, and is
// placed again whenever the page is laid out anew. GUI thread only.
class StateBanner : public QLabel
{
    Q_OBJECT
public:
    // Around the text on every side.
    static constexpr int kPadding = 8;

    explicit StateBanner(QWidget *page);
    // Shown with text on top of the page; an empty text hides it.
    void showText(const QString &text);
    // From now on says, for as long as it lasts, that the database file keeps the
    // operator waiting (a read or a write of the program waits on it), and why.
    void followDatabase();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();
    // place() once the events already queued (the page's layout among them) have run.
    void placeLater();
    // The height the whole text takes at width.
    int heightFor(int width) const;
    void showDatabase(DbFileWait::Reason reason);

    bool m_placeQueued = false;
};
