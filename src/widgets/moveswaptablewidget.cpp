#include "widgets/moveswaptablewidget.h"

#include <QDropEvent>

MoveSwapTableWidget::MoveSwapTableWidget(QWidget *parent) : QTableWidget(parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void MoveSwapTableWidget::dropEvent(QDropEvent *event)
{
    int src = currentRow();
    // Without a current row there is nothing to move; going on would insert a blank row.
    if (src < 0)
        return;
    int dst = rowCount();
    if (QTableWidgetItem *target = itemAt(event->pos())) {
        dst = target->row();
        if (src > dst)
            ++src;
        if (src < dst)
            ++dst;
    }
    insertRow(dst);
    for (int column = 0; column < columnCount(); ++column)
        setItem(dst, column, takeItem(src, column));
    removeRow(src);
    // The event stays unaccepted: a drop accepted as a move would make the view that
    // started the drag clear or remove its selected cells, which now hold other rows.
}
