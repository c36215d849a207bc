/*
 * Takes a power-on and a power-off command for the displays and stores both, with their input
 * type, for each checked decoder. In HEX mode every edit is rewritten at once into digit pairs
 * separated by spaces; in ASCII mode the text stays as typed. Submitting inserts one row per
 * checked decoder into the command table and emits signalSubmit; the commands are stored here, not
 * sent.
 */
#include "settings/serialcmdonform.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/nodecmdtable.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <cstring>

namespace {

// The cut at N - 1 bytes leaves at least one zero from the memset as terminator: a 16-byte field
// takes up to 15 bytes of text. N comes from the array type, so a plain pointer does not compile.
template<std::size_t N>
void copyCut(char (&field)[N], const QString &text)
{
    // Whole UTF-8 characters only, so a cut never leaves half a character behind.
    const QByteArray bytes = UIData::cutUtf8(text, int(N) - 1);
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

SerialCmdOnForm::SerialCmdOnForm(MoreSettingForm *parent)
    : NodeSubPage(parent, {tr("开/关机指令"), tr("返回"), tr("RX列表"), tr("全选"), tr("取消")})
{
    fillDecoders();
    auto addRow = [this](const QString &caption, QWidget *control) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(caption, this);
        label->setMinimumWidth(240);
        row->addWidget(label);
        control->setMinimumHeight(25);
        row->addWidget(control, 1);
        controls()->addLayout(row);
    };
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("comboBox"));
    m_mode->addItems({QStringLiteral("HEX"), QStringLiteral("ASCII")});
    addRow(tr("类型"), m_mode);
    m_on = new QLineEdit(this);
    m_on->setObjectName(QStringLiteral("lineEdit"));
    addRow(tr("显示屏开机指令"), m_on);
    m_off = new QLineEdit(this);
    m_off->setObjectName(QStringLiteral("lineEdit_2"));
    addRow(tr("显示屏关机指令"), m_off);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *apply = new QPushButton(tr("应用"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setMinimumHeight(25);
    row->addWidget(apply);
    row->addStretch(1);
    controls()->addLayout(row);

    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &SerialCmdOnForm::onCurrentIndexChanged);
    connect(m_on, &QLineEdit::textChanged, this, &SerialCmdOnForm::onTextChanged);
    connect(m_off, &QLineEdit::textChanged, this, &SerialCmdOnForm::onTextChanged);
    connect(apply, &QPushButton::clicked, this, &NodeSubPage::onSubmit, Qt::QueuedConnection);
}

// Keeps only hex digits and puts a space before each new pair: "1a2b3" becomes "1a 2b 3". Its own
// output passes through unchanged, since the spaces are removed first. An odd digit count always
// gives a length of 3k + 1: three digits make 4 characters, five make 7, while four make 5.
QString SerialCmdOnForm::hexFormatted(const QString &text)
{
    static const QRegularExpression notHex(QStringLiteral("[^0-9a-fA-F]"));
    QString digits = text;
    digits.remove(notHex);
    QString out;
    out.reserve(digits.size() + digits.size() / 2);
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

void SerialCmdOnForm::onCurrentIndexChanged(int index)
{
    m_modeValue = index;
}

void SerialCmdOnForm::onTextChanged(QString text)
{
    if (m_modeValue != 0)
        return;
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit || edit->signalsBlocked())
        return;
    // setText emits textChanged, which would call this slot again for the text it has just
    // formatted. The blocker lasts until the slot returns.
    const QSignalBlocker block(edit);
    edit->setText(hexFormatted(text));
}

void SerialCmdOnForm::onSubmit()
{
    const QString on = m_on->text();
    const QString off = m_off->text();
    if (on.size() % 3 == 1) {
        GlobalData::instance()->showInformation(tr("提示"), tr("开机命令不正确"), QMessageBox::Ok);
        return;
    }
    for (const QString &ip : checkedIps()) {
        NodeCmdInfo row;
        std::memset(&row, 0, sizeof row);
        row.type = m_modeValue;
        copyCut(row.ip, ip);
        copyCut(row.on_cmd, on);
        copyCut(row.off_cmd, off);
        SQLiteDB::NodeCmdTable().insertOne(row);
    }
    emit signalSubmit();
}
