/*
 * Edits the serial parameters of each port and sends them to the checked decoders. m_records holds
 * one entry per entry of the port selector, and the four value selectors show the entry of the
 * selected port. A change in a value selector goes into that entry at once; a change of port loads
 * another entry into the selectors. Submitting sends the whole of m_records, so ports not on
 * display are included.
 */
#include "settings/nodeserialform.h"

#include "net/nodecommand.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

NodeSerialForm::NodeSerialForm(MoreSettingForm *parent)
    : NodeSubPage(parent, {tr("串口参数设置"), tr("返回"), tr("RX列表"), tr("全选"), tr("取消")})
{
    fillDecoders();
    // The numbers read the same in every language.
    m_port = addSelector("uart_id", tr("串口"), {tr("RS232")}, 0);
    m_baudrate = addSelector("baudrate", tr("波特率"), {"9600", "19200", "38400", "57600", "115200"}, 4);
    m_dataCount = addSelector("dataCount", tr("数据位"), {"5", "6", "7", "8"}, 3);
    m_stopbit = addSelector("stopbit", tr("停止位"), {"1", "2"}, 0);
    m_parity = addSelector("parity", tr("奇偶校验"), {tr("无"), tr("奇校验"), tr("偶校验")}, 0);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *apply = new QPushButton(tr("应用"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    row->addWidget(apply);
    row->addStretch(1);
    controls()->addLayout(row);

    // Must agree with the initial entries chosen above: index 4 is 115200, index 3 is 8, and index
    // 0 is 1 stop bit and no parity. Otherwise the page would show one setting and submit another
    // until a selector is changed.
    for (int port = 0; port < m_port->count(); ++port)
        m_records.append({port, 115200, 8, 1, 0});

    // Connected once the initial entries stand, so filling the selectors changes no record.
    connect(m_port, qOverload<int>(&QComboBox::currentIndexChanged), this, &NodeSerialForm::onUartIndexChange);
    for (QComboBox *selector : {m_baudrate, m_dataCount, m_stopbit, m_parity})
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &NodeSerialForm::onUartAttrChange);
    // The slot is virtual, so naming the base class still reaches onSubmit below.
    connect(apply, &QPushButton::clicked, this, &NodeSubPage::onSubmit, Qt::QueuedConnection);
}

QComboBox *NodeSerialForm::addSelector(const char *name, const QString &caption, const QStringList &entries,
                                       int initial)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(caption, this);
    row->addWidget(label);
    auto *selector = new QComboBox(this);
    selector->setObjectName(QString::fromLatin1(name));
    selector->addItems(entries);
    selector->setCurrentIndex(initial);
    row->addWidget(selector, 1);
    controls()->addLayout(row);
    return selector;
}

// Stores all four values whichever selector changed. Three are parsed from the entry text, so
// those entries must stay plain numbers ("57600" gives 57600); the parity entries are translated,
// so only their index can be stored.
void NodeSerialForm::onUartAttrChange(int)
{
    const int port = m_port->currentIndex();
    if (port < 0 || port >= m_records.size())
        return;
    UartAttr &record = m_records[port];
    record.baudrate = m_baudrate->currentText().toInt();
    record.datawidth = m_dataCount->currentText().toInt();
    record.stopbit = m_stopbit->currentText().toInt();
    record.parity = m_parity->currentIndex();
}

void NodeSerialForm::onUartIndexChange(int index)
{
    if (index < 0 || index >= m_records.size())
        return;
    const UartAttr record = m_records.at(index);
    // Showing a record must not write the half-shown values back into it.
    const QList<QComboBox *> selectors{m_baudrate, m_dataCount, m_stopbit, m_parity};
    for (QComboBox *selector : selectors)
        selector->blockSignals(true);
    // findText gives -1 for a value that is not among the entries, and the selector then shows no
    // entry.
    m_baudrate->setCurrentIndex(m_baudrate->findText(QString::number(record.baudrate)));
    m_dataCount->setCurrentIndex(m_dataCount->findText(QString::number(record.datawidth)));
    m_stopbit->setCurrentIndex(m_stopbit->findText(QString::number(record.stopbit)));
    m_parity->setCurrentIndex(record.parity);
    for (QComboBox *selector : selectors)
        selector->blockSignals(false);
}

void NodeSerialForm::onSubmit()
{
    QJsonArray uarts;
    for (const UartAttr &record : qAsConst(m_records))
        uarts.append(QJsonObject{{"id", record.id},
                                 {"baudrate", record.baudrate},
                                 {"datawidth", record.datawidth},
                                 {"stopbit", record.stopbit},
                                 {"parity", record.parity}});
    const QJsonObject command{{"cmd", "setuart"}, {"uarts", uarts}};
    // With no decoder checked nothing is sent, but signalSubmit is still emitted.
    for (const QString &ip : checkedIps())
        sendJsonToNode(ip, command);
    emit signalSubmit();
}
