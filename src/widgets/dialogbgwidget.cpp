/*
 * Gives a bare form its fallback object name, starting size and translated title.
 */
#include "widgets/dialogbgwidget.h"

DialogBGWidget::DialogBGWidget(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DialogBGWidget"));
    resize(569, 414);
    setWindowTitle(tr("Form"));
    QMetaObject::connectSlotsByName(this);
}
