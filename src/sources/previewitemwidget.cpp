#include "sources/previewitemwidget.h"

PreviewItemWidget::PreviewItemWidget(QString /*text*/, QWidget *parent)
    : QWidget(parent)
{
}

PreviewItemWidget::~PreviewItemWidget() = default;

void PreviewItemWidget::setTitle(QString title) { m_title = title; }
void PreviewItemWidget::setSelected(bool selected) { m_selected = selected; }
void PreviewItemWidget::startPreview() {}
void PreviewItemWidget::stopPreview() {}
char *PreviewItemWidget::grabDragPicture(int * /*length*/) { return dragBlock(); }
char *PreviewItemWidget::dragBlock() { return nullptr; }
void PreviewItemWidget::onShowVideo() {}
void PreviewItemWidget::fillImage(QString, QImage) {}
void PreviewItemWidget::showNosignal(bool) {}
void PreviewItemWidget::paintEvent(QPaintEvent *) {}
void PreviewItemWidget::resizeEvent(QResizeEvent *) {}
