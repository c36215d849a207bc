#pragma once

#include "net/cmdmessage.h"
#include "widgets/myqbutton.h"
#include "widgets/myswitchbutton.h"

#include <QString>
#include <QVector>

// Buttons that drive outside devices (projectors, lights, switching matrices) with the
// user commands their page element lists. The sending happens on the command sender's
// thread; a button only decides which list goes out and when.

namespace CmdLists {

// The records of list that can be sent at all (data present, port above 0, a dotted
// IPv4 address), in their order.
QVector<CmdMessage> sendable(const QVector<CmdMessage> &list);

// Queues a copy of list with the command sender as one unit; an empty list queues nothing.
void send(const QVector<CmdMessage> &list);

} // namespace CmdLists

// A push button with an on and an off list. Plain: press sends the on list, release the
// off list. Self-locking or in a selection group: the page toggles or selects it, and
// becoming selected sends the on list, being deselected the off list.
class CmdButton : public MyQButton
{
    Q_OBJECT
public:
    explicit CmdButton(QWidget *parent = nullptr);
    ~CmdButton() override;

    void setOnCmdList(const QVector<CmdMessage> &list);
    void setOffCmdList(const QVector<CmdMessage> &list);
    const QVector<CmdMessage> &onCmdList() const { return m_onList; }
    const QVector<CmdMessage> &offCmdList() const { return m_offList; }

public slots:
    void onParentPress();
    void onParentRelease();
    // Sends the list of the new state and shows its look; nothing when the state stays.
    void onSelectStatusChange(bool select);

private:
    QVector<CmdMessage> m_onList;
    QVector<CmdMessage> m_offList;
};

// An on/off switch with an on and an off list: a click sends the list of the new state.
// The page keeps the state across restarts and sets it back without sending.
class CmdStatusButton : public MySwitchButton
{
    Q_OBJECT
public:
    explicit CmdStatusButton(QWidget *parent = nullptr);
    ~CmdStatusButton() override;

    void setOnCmdList(const QVector<CmdMessage> &list);
    void setOffCmdList(const QVector<CmdMessage> &list);
    const QVector<CmdMessage> &onCmdList() const { return m_onList; }
    const QVector<CmdMessage> &offCmdList() const { return m_offList; }
    // An empty text keeps the switch's own.
    void setOnText(const QString &text);
    void setOffText(const QString &text);

public slots:
    void onStatusChange(bool checked);
    // Shows value > 0 as on; sends nothing.
    void slotOnGetSwitchData(int value);

private:
    QVector<CmdMessage> m_onList;
    QVector<CmdMessage> m_offList;
};

// One button of a matrix panel: buttons with the same matrix id form one panel of input
// buttons (one selected at a time), output buttons (each toggles) and take buttons. A
// take sends one command per selected output, built from the take button's templates
// with the input's and the output's index text put in place of "{IN}" and "{OUT}".
class MatrixButton : public MyQButton
{
    Q_OBJECT
public:
    enum Role { Take = 0, Input = 1, Output = 2 };

    explicit MatrixButton(QWidget *parent = nullptr);
    ~MatrixButton() override;

    // Input and output buttons show only the selected look, never the press look.
    void setRole(int role);
    int role() const { return m_role; }
    void setCmdTemplates(const QVector<CmdMessage> &list);
    void setOffCmdList(const QVector<CmdMessage> &list);
    const QVector<CmdMessage> &cmdTemplates() const { return m_templates; }
    const QVector<CmdMessage> &offCmdList() const { return m_offList; }
    const QVector<CmdMessage> &outgoing() const { return m_outgoing; }

    void clearCommands();
    // Appends one command per template for one output.
    void buildCommands(const QString &input, const QString &output);
    void sendCommands();

    // Replaces every "{IN}" by input and every "{OUT}" by output in one pass over the
    // bytes, so bytes that are not text (zeros, binary values) pass unchanged and a
    // replacement is never searched again.
    static QByteArray fillPlaceholders(const QByteArray &data, const QByteArray &input,
                                       const QByteArray &output);

    int matrixId = 0;
    QString indexText;

private:
    int m_role = Take;
    QVector<CmdMessage> m_templates;
    QVector<CmdMessage> m_offList;
    QVector<CmdMessage> m_outgoing;
};
