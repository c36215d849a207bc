#include "pages/pagewidget.h"

// User-command buttons and matrix command buttons.

void PageWidget::slotCmdButtonSelect()
{
}

void PageWidget::slotOnCmdStatusButtonChanged(bool)
{
}

void PageWidget::slotMatrixButtonClick()
{
}
