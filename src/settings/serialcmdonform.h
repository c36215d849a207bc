#pragma once

#include "settings/moresettingform.h"

class QComboBox;
class QLineEdit;

// The display power page: for every checked decoder it stores the serial texts that
// switch the display on its RS232 port on and off (dp_node_cmd, one row per decoder).
// It sends nothing; the page manager sends the stored texts when a panel asks for it.
class SerialCmdOnForm : public NodeSubPage
{
    Q_OBJECT
public:
    explicit SerialCmdOnForm(MoreSettingForm *parent);

    QComboBox *modeSelector() const { return m_mode; }
    QLineEdit *onEdit() const { return m_on; }
    QLineEdit *offEdit() const { return m_off; }
    int mode() const { return m_modeValue; }

    // The text as HEX mode shows it: hex digits only, in pairs separated by one space.
    static QString hexFormatted(const QString &text);

public slots:
    // 0 HEX, 1 ASCII.
    void onCurrentIndexChanged(int index);
    // In HEX mode, rewrites the sending line edit as typed.
    void onTextChanged(QString text);
    void onSubmit() override;

private:
    QComboBox *m_mode = nullptr;
    QLineEdit *m_on = nullptr;
    QLineEdit *m_off = nullptr;
    int m_modeValue = 0;
};
