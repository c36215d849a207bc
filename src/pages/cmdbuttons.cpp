/*
 * Decides which command lists go out for a button and when, and leaves the sending to the shared
 * CmdMessageClient. Lists are filtered as they are set, so the send paths need no further checks
 * on them. CmdButton and CmdStatusButton send a stored list as it is. MatrixButton keeps templates
 * instead: clearCommands empties the outgoing list, buildCommands adds to it for each output, and
 * sendCommands queues the result as one unit.
 */
#include "pages/cmdbuttons.h"

#include "base/helpers.h"
#include "net/cmdmessageclient.h"

#include <cstring>

namespace CmdLists {

namespace {

bool isSendable(const CmdMessage &cmd)
{
    // The address is a fixed-size array that may be filled to its last byte without a terminator,
    // so the length is bounded by its size.
    const QString ip = QString::fromUtf8(cmd.ip, int(strnlen(cmd.ip, sizeof cmd.ip)));
    return !cmd.data.isEmpty() && cmd.port > 0 && isValidIpv4(ip);
}

} // namespace

QVector<CmdMessage> sendable(const QVector<CmdMessage> &list)
{
    QVector<CmdMessage> kept;
    for (const CmdMessage &cmd : list)
        if (isSendable(cmd))
            kept.append(cmd);
    return kept;
}

void send(const QVector<CmdMessage> &list)
{
    // The sender is looked up at every send: tests stop and restart it between cases,
    // and a button must never hold on to a stopped one.
    if (!list.isEmpty())
        CmdMessageClient::instance()->addCmdList(list);
}

} // namespace CmdLists

CmdButton::CmdButton(QWidget *parent) : MyQButton(parent)
{
    CmdMessageClient::instance(); // the sender runs from the first button on
    connect(this, SIGNAL(signalOnPress()), this, SLOT(onParentPress()));
    connect(this, SIGNAL(signalOnRelease()), this, SLOT(onParentRelease()));
}

CmdButton::~CmdButton()
{
    m_onList.clear();
    m_offList.clear();
    disconnect(this, SIGNAL(signalOnPress()), this, SLOT(onParentPress()));
    disconnect(this, SIGNAL(signalOnRelease()), this, SLOT(onParentRelease()));
}

void CmdButton::setOnCmdList(const QVector<CmdMessage> &list)
{
    m_onList = CmdLists::sendable(list);
}

void CmdButton::setOffCmdList(const QVector<CmdMessage> &list)
{
    m_offList = CmdLists::sendable(list);
}

void CmdButton::onParentPress()
{
    CmdLists::send(m_onList);
}

void CmdButton::onParentRelease()
{
    CmdLists::send(m_offList);
}

void CmdButton::onSelectStatusChange(bool select)
{
    // Without this check, selecting an already selected button would send its on list again.
    if (select == isSelected())
        return;
    CmdLists::send(select ? m_onList : m_offList);
    onSelect(select);
}

CmdStatusButton::CmdStatusButton(QWidget *parent) : MySwitchButton(parent)
{
    // Made before the page's connection, so the commands go out before the state is stored.
    connect(this, SIGNAL(statusChanged(bool)), this, SLOT(onStatusChange(bool)));
    CmdMessageClient::instance();
}

CmdStatusButton::~CmdStatusButton()
{
    m_onList.clear();
    m_offList.clear();
}

void CmdStatusButton::setOnCmdList(const QVector<CmdMessage> &list)
{
    m_onList = CmdLists::sendable(list);
}

void CmdStatusButton::setOffCmdList(const QVector<CmdMessage> &list)
{
    m_offList = CmdLists::sendable(list);
}

void CmdStatusButton::setOnText(const QString &text)
{
    if (!text.isEmpty())
        setTextOn(text);
}

void CmdStatusButton::setOffText(const QString &text)
{
    if (!text.isEmpty())
        setTextOff(text);
}

void CmdStatusButton::onStatusChange(bool checked)
{
    CmdLists::send(checked ? m_onList : m_offList);
}

void CmdStatusButton::slotOnGetSwitchData(int value)
{
    setChecked(value > 0);
}

MatrixButton::MatrixButton(QWidget *parent) : MyQButton(parent)
{
    CmdMessageClient::instance();
}

MatrixButton::~MatrixButton()
{
    m_templates.clear();
    m_offList.clear();
    m_outgoing.clear();
}

void MatrixButton::setRole(int role)
{
    m_role = role;
    if (role != Take)
        setPressEnable(0);
}

void MatrixButton::setCmdTemplates(const QVector<CmdMessage> &list)
{
    // Address and port are checked here and stay as they are in the built commands; only the data
    // change later.
    m_templates = CmdLists::sendable(list);
}

void MatrixButton::setOffCmdList(const QVector<CmdMessage> &list)
{
    m_offList = CmdLists::sendable(list);
}

void MatrixButton::clearCommands()
{
    m_outgoing.clear();
}

// Copies data from left to right and swaps each placeholder as it is met. With input "3" and
// output "12", "{IN}>{OUT}" gives "3" and moves to 4, copies ">" and moves to 5, then adds "12"
// and ends at 10, giving "3>12".
QByteArray MatrixButton::fillPlaceholders(const QByteArray &data, const QByteArray &input,
                                          const QByteArray &output)
{
    static const QByteArray in("{IN}");
    static const QByteArray out("{OUT}");
    QByteArray filled;
    filled.reserve(data.size());
    int at = 0;
    while (at < data.size()) {
        if (data.at(at) == '{') {
            // Near the end mid returns fewer bytes, which cannot match, so a cut-off "{I" is
            // copied as it stands. The match is case-sensitive.
            if (data.mid(at, in.size()) == in) {
                filled += input;
                at += in.size();
                continue;
            }
            if (data.mid(at, out.size()) == out) {
                filled += output;
                at += out.size();
                continue;
            }
        }
        // Also reached by a "{" that starts no placeholder.
        filled += data.at(at++);
    }
    return filled;
}

void MatrixButton::buildCommands(const QString &input, const QString &output)
{
    const QByteArray in = input.toUtf8();
    const QByteArray out = output.toUtf8();
    for (const CmdMessage &tmpl : qAsConst(m_templates)) {
        CmdMessage cmd = tmpl;
        cmd.data = fillPlaceholders(tmpl.data, in, out);
        // The template's length counted the placeholder: "{IN}" has 4 bytes, but "12" put in its
        // place has 2.
        cmd.length = cmd.data.size();
        // A template that is only "{IN}" becomes empty when the input text is empty. It is dropped
        // here because the outgoing list is not filtered again.
        if (cmd.length > 0)
            m_outgoing.append(cmd);
    }
}

void MatrixButton::sendCommands()
{
    // The list is kept after sending, so clearCommands has to run before the next take is built,
    // or the old commands would go out again.
    CmdLists::send(m_outgoing);
}
