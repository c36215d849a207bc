#pragma once

#include "widgets/standinframe.h"

class OutputWidget;
class QTabWidget;
class RXWidget;
class TXWidget;

// The settings page with its device tabs. For now a titled stand-in whose panel holds
// the wall list ("屏组管理") and the decoder and encoder lists ("RX", "TX"); the other
// tabs come later.
class SettingLayout : public StandInFrame
{
    Q_OBJECT
public:
    explicit SettingLayout(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    OutputWidget *wallList() const { return m_wallList; }
    RXWidget *decoderList() const { return m_decoderList; }
    TXWidget *encoderList() const { return m_encoderList; }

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
};
