#include "widgets/commonstackedwidget.h"

#include "widgets/mybasewidget.h"

#include <QDebug>
#include <QPainter>

CommonStackedWidget::CommonStackedWidget(QWidget *parent) : QStackedWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

void CommonStackedWidget::setBgColor(const QString &color)
{
    m_bgColor = color;
}

void CommonStackedWidget::onChnageIndex(int index)
{
    if (index < count())
        setCurrentIndex(index);
}

void CommonStackedWidget::onSearch(QString text)
{
    qDebug().noquote().nospace() << "NewTabWidget::onSearch " << text;
    // Every panel should be searchable; one that is not is skipped, not cast blindly.
    if (auto *panel = qobject_cast<MyBaseWidget *>(currentWidget()))
        panel->searchText(text);
}

void CommonStackedWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An empty colour name is transparent, as everywhere on the pages.
    painter.fillRect(rect(), QColor(m_bgColor.isEmpty() ? QStringLiteral("#00FFFFFF") : m_bgColor));
}
