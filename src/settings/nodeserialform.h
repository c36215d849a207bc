#pragma once

#include "settings/moresettingform.h"

#include <QVector>

class QComboBox;

// The parameters of one serial port of a decoder.
struct UartAttr
{
    int id;       // the port's position in the port selector
    int baudrate;
    int datawidth;
    int stopbit;
    int parity;   // 0 none, 1 odd, 2 even
};

// The serial port page: the checked decoders get the parameters of every port the page
// knows in one "setuart" command. Each opening starts from 115200 8N1.
class NodeSerialForm : public NodeSubPage
{
    Q_OBJECT
public:
    explicit NodeSerialForm(MoreSettingForm *parent);

    const QVector<UartAttr> &records() const { return m_records; }

public slots:
    // Shows the stored parameters of the port at index.
    void onUartIndexChange(int index);
    // Stores the shown parameters into the selected port's record.
    void onUartAttrChange(int);
    void onSubmit() override;

private:
    QComboBox *addSelector(const char *name, const QString &caption, const QStringList &entries, int initial);

    QComboBox *m_port = nullptr;
    QComboBox *m_baudrate = nullptr;
    QComboBox *m_dataCount = nullptr;
    QComboBox *m_stopbit = nullptr;
    QComboBox *m_parity = nullptr;
    QVector<UartAttr> m_records;
};
