/*
 * Fills a borderless dialog with a single settings widget and turns that widget's exit signal into
 * a rejected dialog.
 */
#include "settings/configdlg.h"

#include "settings/settinglayout.h"

#include <QVBoxLayout>

ConfigDlg::ConfigDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfigDlg"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(tr("系统配置"));
    resize(1420, 712);
    setMinimumSize(0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_settings = new SettingLayout(this);
    m_settings->setObjectName(QStringLiteral("widget"));
    layout->addWidget(m_settings);
    connect(m_settings, &SettingLayout::signalExit, this, &ConfigDlg::onClose);
}

ConfigDlg::~ConfigDlg()
{
    // The widget is a child, deleted only later by the base class destructor, so its signal is cut
    // while this object is still a ConfigDlg.
    disconnect(m_settings, &SettingLayout::signalExit, this, &ConfigDlg::onClose);
}

void ConfigDlg::onClose()
{
    reject();
}
