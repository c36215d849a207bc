#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

class OutputWidget;
class QTabWidget;

// The settings page with its device tabs. For now a titled stand-in whose panel holds
// the wall list tab ("屏组管理"); the other tabs come later.
class SettingLayout : public StandInFrame
{
    Q_OBJECT
public:
    explicit SettingLayout(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    OutputWidget *wallList() const { return m_wallList; }

    CallLog log;

signals:
    // The operator leaves the page.
    void signalExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabWidget *m_tabs = nullptr;
    OutputWidget *m_wallList = nullptr;
};
