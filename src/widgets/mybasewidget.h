#pragma once

#include <QString>
#include <QWidget>

// The common base of the searchable list panels of a page.
class MyBaseWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows only what matches text; an empty text shows everything.
    virtual void searchText(QString text) = 0;
};
