#pragma once

#include <QLabel>
#include <QString>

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};
