#pragma once

#include "widgets/standinframe.h"

class MoreSettingForm;
class OutputWidget;
class QTabWidget;
class RXWidget;
class SystemSettingForm;
class TXWidget;

// The settings page with its device tabs. For now a titled stand-in whose panel holds
// the wall list ("屏组管理"), the decoder and encoder lists ("RX", "TX"), the node
// maintenance menu ("高级设置") and the software page ("软件管理").
class SettingLayout : public StandInFrame
{
    Q_OBJECT
public:
    explicit SettingLayout(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    OutputWidget *wallList() const { return m_wallList; }
    RXWidget *decoderList() const { return m_decoderList; }
    TXWidget *encoderList() const { return m_encoderList; }
    MoreSettingForm *maintenance() const { return m_maintenance; }
    SystemSettingForm *systemSettings() const { return m_systemSettings; }

public slots:
    // The maintenance tab always comes back showing its menu.
    void onCurrentIndexChange(int index);

signals:
    // The operator leaves the page.
    void signalExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabWidget *m_tabs = nullptr;
    OutputWidget *m_wallList = nullptr;
    RXWidget *m_decoderList = nullptr;
    TXWidget *m_encoderList = nullptr;
    MoreSettingForm *m_maintenance = nullptr;
    SystemSettingForm *m_systemSettings = nullptr;
};
