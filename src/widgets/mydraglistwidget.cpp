/*
 * Turns mouse gestures on list items into drag signals that carry an address and a name. A press
 * remembers the pair, a move past the drag distance announces it, and the release reports its end
 * and forgets it. The two slots add and remove the items those gestures read from.
 */
#include "widgets/mydraglistwidget.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

MyDragListWidget::MyDragListWidget(QWidget *parent) : QListWidget(parent) {}

void MyDragListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressX = event->pos().x();
        m_pressY = event->pos().y();
        m_pressedItem = itemAt(event->pos());
        if (m_pressedItem) {
            m_ip = m_pressedItem->data(AddressRole).toString();
            m_name = m_pressedItem->data(NameRole).toString();
        }
    }
    QListWidget::mousePressEvent(event);
}

void MyDragListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The distance is horizontal plus vertical travel, so 3 right and 4 down counts as 7. Past
        // it, startDrag goes out on each further move, not once per drag.
        if ((event->pos() - QPoint(m_pressX, m_pressY)).manhattanLength() < QApplication::startDragDistance())
            return;
        if (m_pressedItem && !m_ip.isEmpty())
            emit startDrag(m_ip, m_name);
    }
    QListWidget::mouseMoveEvent(event);
}

void MyDragListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A plain click also gets here, so endDrag can come without a startDrag before it. The pressed
    // item stays set afterwards; clearing the address is what keeps a later release from emitting
    // again.
    if (m_pressedItem && !m_ip.isEmpty())
        emit endDrag(m_ip, m_name);
    m_ip.clear();
    m_name.clear();
    QListWidget::mouseReleaseEvent(event);
}

void MyDragListWidget::onInsertItem(QString ip, QString name)
{
    auto *label = new QLabel(name.isEmpty() ? ip : name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background-color: rgb(61,71,131);color:#ffffff;"));
    auto *item = new QListWidgetItem(this);
    item->setSizeHint(QSize(160, 90));
    item->setTextAlignment(Qt::AlignCenter);
    item->setData(LabelRole, static_cast<qint64>(reinterpret_cast<quintptr>(label)));
    item->setData(AddressRole, ip);
    item->setData(NameRole, name);
    setItemWidget(item, label);
    setSizeIncrement(160, 90);
}

void MyDragListWidget::onDeleteItem(QString ip, QString)
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *entry = item(row);
        if (entry->data(AddressRole).toString() != ip)
            continue;
        // The view's own record of the label rather than the stored number, which
        // nothing keeps from going stale.
        if (QWidget *label = itemWidget(entry))
            label->deleteLater();
        // takeItem hands the item over to the caller, so it must be deleted here. Only the first
        // item with the address goes, as insertion does not check for duplicates.
        delete takeItem(row);
        return;
    }
}
