/*
 * Hands the parent to the common stack and adds nothing else.
 */
#include "sources/sourcestackedwidget.h"

SourceStackedWidget::SourceStackedWidget(QWidget *parent) : CommonStackedWidget(parent)
{
}
