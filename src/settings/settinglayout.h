#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

// The settings page with its device tabs. For now a titled stand-in without tabs.
class SettingLayout : public StandInFrame
{
    Q_OBJECT
public:
    explicit SettingLayout(QWidget *parent = nullptr);

    CallLog log;

signals:
    // The operator leaves the page.
    void signalExit();
};
