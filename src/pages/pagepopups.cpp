#include "pages/pagewidget.h"

// The page's pop-ups: split modes, background, subtitles, corner logos, settings,
// source crop, KVM and source preview.

void PageWidget::slotOnAllGridSettingButtonClick()
{
}

void PageWidget::slotOnBackgroundImageButtonClick()
{
}

void PageWidget::slotOnOSDButtonClick()
{
}

void PageWidget::slotOnTableLogoButtonClick()
{
}

void PageWidget::slotOpenSetting()
{
}

void PageWidget::slotOnSourceCrop()
{
}

void PageWidget::slotOnSourceRightMenu()
{
}

void PageWidget::slotOnKvmButtonClick()
{
}

void PageWidget::slotOnShowSourcePreview(SourceInfo)
{
}

void PageWidget::slotOnAllGridSettingDlgClose()
{
}

void PageWidget::slotOnWallBackgroundDlgClose()
{
}

void PageWidget::slotOnNewWallOsdDlgClose()
{
}

void PageWidget::slotOnWallTableLogoDlgClose()
{
}

void PageWidget::slotOnSettingDlgClose()
{
}

void PageWidget::slotOnSourceCropDlgClose()
{
}

void PageWidget::slotOnSourcePreviewClose()
{
}

void PageWidget::openKvmWindow(int)
{
}
