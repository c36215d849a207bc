#include "sources/siganllistwidget.h"

#include "sources/previewitemwidget.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

PreviewItemWidget *tileOf(QListWidgetItem *item)
{
    return reinterpret_cast<PreviewItemWidget *>(item->data(Qt::UserRole).toLongLong());
}

} // namespace

SiganlListWidget::SiganlListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

void SiganlListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    if (event->buttons() & Qt::LeftButton)
        m_pressPos = event->pos();
}

// The list's own move handling is left out on purpose: it would start the item view's
// own drag; the page draws the drag picture from these signals instead.
void SiganlListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    QListWidgetItem *item = currentItem();
    if (!item)
        return;
    PreviewItemWidget *tile = tileOf(item);
    if (!tile)
        return;
    int length = 0;
    char *block = tile->grabDragPicture(&length);
    emit signalDragStart(block, length, tile->size());
}

void SiganlListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    QListWidgetItem *item = currentItem();
    PreviewItemWidget *tile = item ? tileOf(item) : nullptr;
    if (!tile) {
        emit signalDragEnd(nullptr, 0);
        return;
    }
    int length = 0;
    char *block = tile->grabDragPicture(&length);
    emit signalDragEnd(block, length);
}
