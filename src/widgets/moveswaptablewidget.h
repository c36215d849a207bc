#pragma once

#include <QTableWidget>

// A table whose rows the operator reorders by dragging: a row dragged up lands before
// the row it is dropped on, dragged down after it, and below the last row at the end.
class MoveSwapTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit MoveSwapTableWidget(QWidget *parent = nullptr);

protected:
    void dropEvent(QDropEvent *event) override;
};
