#pragma once

#include "base/calllog.h"

#include <QWidget>

// The settings page with its device tabs. For now a stand-in without tabs.
class SettingLayout : public QWidget
{
    Q_OBJECT
public:
    explicit SettingLayout(QWidget *parent = nullptr);

    CallLog log;

signals:
    // The operator leaves the page.
    void signalExit();
};
