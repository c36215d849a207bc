#include "pages/pagewidget.h"

#include "app/globaldata.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

PageWidget::PageWidget(int placeId, int mainPage, const QString &pageFile, QWidget *parent)
    : QWidget(parent), m_pageFile(pageFile), m_mainPage(mainPage), m_placeId(placeId)
{
    m_titleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_pageWidth = area.width();
        m_pageHeight = area.height() - m_titleBarHeight;
    }
    setObjectName(QStringLiteral("PageWidget"));
    resize(m_pageWidth, m_pageHeight);
}

void PageWidget::resizeEvent(QResizeEvent *event)
{
    m_pageWidth = event->size().width();
    m_pageHeight = event->size().height();
    GlobalData::instance()->setPageWidth(m_pageWidth);
    GlobalData::instance()->setPageHeight(m_pageHeight);
    QWidget::resizeEvent(event);
}
