#include "pages/pagewidget.h"

// The drag of a preview tile onto the wall, and camera control from page buttons.

void PageWidget::slotOnSignalDragStart(char *, int, QSize)
{
}

void PageWidget::slotOnSignalDragEnd(char *, int)
{
}

void PageWidget::onPtzButtonPress()
{
}

void PageWidget::onPtzButtonRelease()
{
}
