#include "settings/settinglayout.h"

#include "settings/moresettingform.h"
#include "settings/rxwidget.h"
#include "settings/systemsettingform.h"
#include "settings/txwidget.h"
#include "wallsetup/outputwidget.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QTabWidget>

namespace {

// The panel takes the wall list's own size where the page has room for it.
constexpr int kPanelWidth = 1165 + 40;
constexpr int kPanelHeight = 591 + 140;
constexpr int kPageMargin = 20;

} // namespace

SettingLayout::SettingLayout(QWidget *parent) : StandInFrame(tr("设置"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &SettingLayout::signalExit);

    m_tabs = new QTabWidget(panel());
    m_tabs->setObjectName(QStringLiteral("settingTabs"));
    m_wallList = new OutputWidget(m_tabs);
    m_tabs->addTab(m_wallList, tr("屏组管理"));
    // Labels shown as they stand in every language.
    m_decoderList = new RXWidget(m_tabs);
    m_tabs->addTab(m_decoderList, QStringLiteral("RX"));
    m_encoderList = new TXWidget(m_tabs);
    m_tabs->addTab(m_encoderList, QStringLiteral("TX"));
    m_maintenance = new MoreSettingForm(m_tabs);
    m_tabs->addTab(m_maintenance, tr("高级设置"));
    m_systemSettings = new SystemSettingForm(m_tabs);
    m_tabs->addTab(m_systemSettings, tr("软件管理"));
    connect(m_tabs, &QTabWidget::currentChanged, this, &SettingLayout::onCurrentIndexChange);
    if (auto *layout = qobject_cast<QBoxLayout *>(panel()->layout())) {
        layout->insertWidget(1, m_tabs, 1);
        layout->setStretch(0, 0);
    }
}

void SettingLayout::onCurrentIndexChange(int index)
{
    if (m_tabs->widget(index) == m_maintenance)
        m_maintenance->closeSubPages();
}

void SettingLayout::resizeEvent(QResizeEvent *event)
{
    // Set the panel's size before the frame centres it.
    const QSize room = event->size() - QSize(2 * kPageMargin, 2 * kPageMargin);
    panel()->setFixedSize(qMax(320, qMin(kPanelWidth, room.width())), qMax(160, qMin(kPanelHeight, room.height())));
    StandInFrame::resizeEvent(event);
}
