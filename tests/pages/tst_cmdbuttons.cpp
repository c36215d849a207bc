// The user-command and matrix command buttons as their builders make them: which
// commands a button keeps, how it locks or groups, its texts, the stored switch state it
// starts in, and the commands a take builds from its templates. Nothing here is sent.
#include "core/globaldata.h"
#include "net/cmdmessageclient.h"
#include "net/thirddatamanager.h"
#include "pages/cmdbuttons.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"

#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"

#include <QtTest>

#include <cstring>

namespace {

// Builds one record by hand for the tests that need no page file. The length is set from the data,
// so a zero byte inside the data counts like any other byte.
CmdMessage command(const QByteArray &ip, int port, const QByteArray &data, int protocol = 0, int delay = 0)
{
    CmdMessage cmd;
    cmd.protocol = protocol;
    cmd.port = port;
    // Copies at most 31 bytes, so a longer address is cut; an empty one copies nothing.
    std::memcpy(cmd.ip, ip.constData(), size_t(qMin(ip.size(), 31)));
    cmd.data = data;
    cmd.length = data.size();
    cmd.delay = delay;
    return cmd;
}

// Reduces a list to its payloads, so one comparison checks content, order and number of the
// commands together.
QList<QByteArray> dataOf(const QVector<CmdMessage> &list)
{
    QList<QByteArray> out;
    for (const CmdMessage &cmd : list)
        out.append(cmd.data);
    return out;
}

// Writes each control record as "type|group|owner|ref|name"; a page with one plain command button
// gives "9|0|PageWidget||c", the ref being empty.
QStringList recordsOf(const PageWidget &page)
{
    QStringList out;
    // The three texts go in through one arg() call, so a "%" sequence inside one of them is not
    // taken for a place marker.
    for (const ControlRecord &r : page.controls())
        out.append(QString("%1|%2|%3|%4|%5").arg(r.type).arg(r.group).arg(r.ownerName, r.ref, r.name));
    return out;
}

// A command object of a page element.
QByteArray cmdJson(const char *ip, int port, const char *data)
{
    // The texts are pasted in unescaped: an address or data with a quote or a backslash would
    // break the JSON of the page.
    return QByteArray(R"({"ip":")") + ip + R"(","port":)" + QByteArray::number(port)
           + R"(,"protocol":0,"ms":0,"data":")" + data + R"("})";
}

} // namespace

// Qt Test calls the private slots as tests in the order declared here, each one once per row of
// its "_data" slot, with cleanup() after every row. Most tests build a page from a JSON fragment
// through page() and look at the finished button; the others work on a bare button or on the
// filter alone.
class TestCmdButtons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void commandFilter_data();
    void commandFilter();
    void filterKeepsOrderInEveryList();
    void cmdButtonLocking_data();
    void cmdButtonLocking();
    void cmdButtonTexts_data();
    void cmdButtonTexts();
    void matrixButton_data();
    void matrixButton();
    void statusButtonTexts_data();
    void statusButtonTexts();
    void statusButtonStoredState_data();
    void statusButtonStoredState();
    void statusButtonSetStateSendsNothing();
    void placeholders_data();
    void placeholders();
    void buildCommandsKeepsTheRecord();
    void noConnectWarnings();

private:
    PageWidget *page(const QByteArray &elements);

    // HOME first: GlobalData takes the folder of mid_ctrl.json from it when first made.
    TestEnv m_env;
    // Holds the page of the current test. It is declared after m_env, so it is destroyed before
    // the environment its file lies in.
    QScopedPointer<PageWidget> m_page;
};

// A failure here makes Qt Test skip all test functions. The keys written are the switch names that
// statusButtonStoredState() uses later; "unknown" is left out on purpose for its row without a
// stored value.
void TestCmdButtons::initTestCase()
{
    QVERIFY(m_env.isValid());
    // The store is read once, when first made: its values are in place before that.
    QVERIFY(writeFile(GlobalData::instance()->getMidCtrlJsonPath(),
                      R"({"stored2": 2, "stored1": 1, "storedText": "1", "storedNegative": -3})"));
}

// Runs after every data row, not just after every test function. The page goes first, so none of
// its buttons is left when the sender is shut down.
void TestCmdButtons::cleanup()
{
    m_page.reset();
    CmdMessageClient::shutdown();
}

// Wraps the elements, JSON objects separated by commas, in a "Control" array, writes them to a
// file and builds a page from it. Returns null when the file cannot be written, so callers check
// the result first. The page belongs to m_page: the pointer is good until the next call or
// cleanup().
PageWidget *TestCmdButtons::page(const QByteArray &elements)
{
    const QString file = m_env.path("p/page.json");
    if (!writeFile(file, "{\"Control\":[" + elements + "]}"))
        return nullptr;
    m_page.reset(new PageWidget(1, 0, file));
    return m_page.data();
}

void TestCmdButtons::commandFilter_data()
{
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("kept");
    QTest::newRow("valid") << QByteArray("127.0.0.2") << 4001 << QByteArray("PWR") << true;
    QTest::newRow("octet 256") << QByteArray("127.0.0.256") << 4001 << QByteArray("PWR") << false;
    QTest::newRow("port 0") << QByteArray("127.0.0.2") << 0 << QByteArray("PWR") << false;
    QTest::newRow("negative port") << QByteArray("127.0.0.2") << -1 << QByteArray("PWR") << false;
    QTest::newRow("empty data") << QByteArray("127.0.0.2") << 4001 << QByteArray() << false;
    QTest::newRow("first octet 0") << QByteArray("0.1.2.3") << 4001 << QByteArray("PWR") << false;
    QTest::newRow("leading zero") << QByteArray("127.0.0.02") << 4001 << QByteArray("PWR") << false;
    QTest::newRow("three octets") << QByteArray("127.0.2") << 4001 << QByteArray("PWR") << false;
    QTest::newRow("host name") << QByteArray("localhost") << 4001 << QByteArray("PWR") << false;
    QTest::newRow("empty address") << QByteArray() << 4001 << QByteArray("PWR") << false;
    // One zero byte is data of length 1, not empty data, so the command is kept; 65535 is the
    // highest port there is.
    QTest::newRow("zero byte data") << QByteArray("10.0.0.1") << 65535 << QByteArray(1, '\0') << true;
}

void TestCmdButtons::commandFilter()
{
    QFETCH(QByteArray, ip);
    QFETCH(int, port);
    QFETCH(QByteArray, data);
    QFETCH(bool, kept);
    // The list holds a single command, so its size after filtering is the verdict: 1 for kept, 0
    // for dropped.
    QCOMPARE(CmdLists::sendable({command(ip, port, data)}).size(), kept ? 1 : 0);
}

// Of five entries the three that cannot be sent are dropped from every list of every
// button class; the others keep their page-file order.
void TestCmdButtons::filterKeepsOrderInEveryList()
{
    // The first entry has a bad octet, the third port 0 and the fifth empty data. The good ones
    // stand between them, so a filter that stops at the first bad entry, or drops its neighbour,
    // is noticed.
    const QByteArray list = "[" + cmdJson("127.0.0.256", 4001, "bad") + "," + cmdJson("127.0.0.2", 4001, "first")
                            + "," + cmdJson("127.0.0.2", 0, "port") + "," + cmdJson("127.0.0.3", 4002, "second")
                            + "," + cmdJson("127.0.0.2", 4001, "") + "]";
    const QByteArray lists = R"("on_cmd_data_list":)" + list + R"(,"off_cmd_data_list":)" + list;
    PageWidget *p = page(R"({"type":"CmdButton","name":"c",)" + lists + "},"
                         R"({"type":"CmdStatusButton","name":"s",)" + lists + "},"
                         R"({"type":"MatrixButton","name":"m",)" + lists + "}");
    QVERIFY(p);
    const QList<QByteArray> expected{"first", "second"};
    auto *cmd = qobject_cast<CmdButton *>(p->findControl(CtCmdButton));
    auto *status = qobject_cast<CmdStatusButton *>(p->findControl(CtCmdStatusButton));
    auto *matrix = qobject_cast<MatrixButton *>(p->findControl(CtMatrixButton));
    // The casts give null for a control that is missing or of another class; this check has to
    // come before the pointers are used.
    QVERIFY(cmd && status && matrix);
    QCOMPARE(dataOf(cmd->onCmdList()), expected);
    QCOMPARE(dataOf(cmd->offCmdList()), expected);
    QCOMPARE(dataOf(status->onCmdList()), expected);
    QCOMPARE(dataOf(status->offCmdList()), expected);
    // A matrix button keeps its "on" list as templates, since the placeholders are filled in only
    // when a take builds the commands.
    QCOMPARE(dataOf(matrix->cmdTemplates()), expected);
    QCOMPARE(dataOf(matrix->offCmdList()), expected);
    // Checks that the second entry still has its own address and port, not those of a dropped
    // neighbour.
    QCOMPARE(QByteArray(cmd->onCmdList().at(1).ip), QByteArray("127.0.0.3"));
    QCOMPARE(cmd->onCmdList().at(1).port, 4002);
}

// A self_locking other than 0 keeps the group out: 2 with group 3 gives lock 2 and group 0, while
// 0 with group 3 gives group 3. The press look is enabled only in the rows that end with neither a
// lock nor a group.
void TestCmdButtons::cmdButtonLocking_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("selfLocking");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("pressEnable");
    QTest::newRow("locks, no group") << QByteArray(R"("self_locking":2,"m_group_id":3)") << 2 << 0 << 0;
    QTest::newRow("group 3") << QByteArray(R"("self_locking":0,"m_group_id":3)") << 0 << 3 << 0;
    // Only a positive value is passed on to the button.
    QTest::newRow("neither") << QByteArray(R"("self_locking":-1,"m_group_id":3)") << 0 << 0 << 1;
    QTest::newRow("no self_locking") << QByteArray(R"("m_group_id":4)") << 0 << 4 << 0;
    // The text "1" is not a number and counts as 0, so the group applies as if the key were
    // absent.
    QTest::newRow("self_locking a text") << QByteArray(R"("self_locking":"1","m_group_id":5)") << 0 << 5 << 0;
    QTest::newRow("plain") << QByteArray() << 0 << 0 << 1;
}

void TestCmdButtons::cmdButtonLocking()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, selfLocking);
    QFETCH(int, group);
    QFETCH(int, pressEnable);
    // The keys follow "h":20 in the object and need a comma before them; for the row without keys
    // a comma would leave invalid JSON.
    if (!keys.isEmpty())
        keys.prepend(',');
    PageWidget *p = page(R"({"type":"CmdButton","name":"c","x":3,"y":4,"w":50,"h":20)" + keys + "}");
    QVERIFY(p);
    auto *button = qobject_cast<CmdButton *>(p->findControl(CtCmdButton));
    QVERIFY(button);
    QCOMPARE(button->selfLocking(), selfLocking);
    QCOMPARE(button->groupId(), group);
    QCOMPARE(button->pressEnable(), pressEnable);
    // The group in the page's record stays 0 even in the rows with an m_group_id; that number is
    // found only in the button's groupId().
    QCOMPARE(recordsOf(*p), QStringList{"9|0|PageWidget||c"});
    QCOMPARE(button->objectName(), QString("c"));
    QCOMPARE(button->parentWidget(), p);
    QCOMPARE(button->geometry(), QRect(3, 4, 50, 20));
    // The page is never shown, so isVisible() would be false here; isVisibleTo() tells whether the
    // button would appear with its page.
    QVERIFY(button->isVisibleTo(p));
}

// Without a usable "off_text" the press text is empty and does not fall back to the button's
// "text". A "pressText" key in the page file has no effect.
void TestCmdButtons::cmdButtonTexts_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("pressText");
    QTest::newRow("off_text") << QByteArray(R"(,"off_text":"Off","pressText":"unused")") << "Off";
    QTest::newRow("no off_text") << QByteArray() << "";
    QTest::newRow("off_text not a string") << QByteArray(R"(,"off_text":5)") << "";
}

// The pressed and selected looks show "off_text", which the text style would have reset.
void TestCmdButtons::cmdButtonTexts()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, pressText);
    PageWidget *p = page(R"({"type":"CmdButton","name":"c","text":"On","w":80,"h":30,"self_locking":1)" + keys + "}");
    QVERIFY(p);
    auto *button = qobject_cast<CmdButton *>(p->findControl(CtCmdButton));
    QVERIFY(button);
    QCOMPARE(button->pressText(), pressText);
}

// The role is the number from the file as it stands, even 5, and 0 when the key is absent. The
// press look is enabled only where both role and group are 0.
void TestCmdButtons::matrixButton_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("matrixId");
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("pressEnable");
    QTest::newRow("take") << QByteArray(R"("matrix_id":2,"matrix_button_type":0)") << 0 << 2 << "" << 0 << 1;
    QTest::newRow("input") << QByteArray(R"("matrix_id":1,"matrix_button_type":1,"matrix_index":"3")") << 1 << 1
                           << "3" << 0 << 0;
    QTest::newRow("output") << QByteArray(R"("matrix_id":1,"matrix_button_type":2,"matrix_index":"输出一")") << 2
                            << 1 << "输出一" << 0 << 0;
    QTest::newRow("role 5") << QByteArray(R"("matrix_button_type":5)") << 5 << 0 << "" << 0 << 0;
    // The lock is not taken over, yet its value still keeps the group out, so the button ends with
    // neither.
    QTest::newRow("self_locking 1, group 4: neither")
        << QByteArray(R"("self_locking":1,"m_group_id":4)") << 0 << 0 << "" << 0 << 1;
    QTest::newRow("group 4") << QByteArray(R"("self_locking":0,"m_group_id":4)") << 0 << 0 << "" << 4 << 0;
    // A number as matrix_index is not read as text, so the index stays empty.
    QTest::newRow("nothing") << QByteArray(R"("matrix_index":7)") << 0 << 0 << "" << 0 << 1;
}

void TestCmdButtons::matrixButton()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, role);
    QFETCH(int, matrixId);
    QFETCH(QString, index);
    QFETCH(int, group);
    QFETCH(int, pressEnable);
    // The comma before the keys is fixed, so every row has to bring at least one key.
    PageWidget *p = page(R"({"type":"MatrixButton","name":"m","text":"In","off_text":"Off","w":40,"h":20,)" + keys
                         + "}");
    QVERIFY(p);
    auto *button = qobject_cast<MatrixButton *>(p->findControl(CtMatrixButton));
    QVERIFY(button);
    QCOMPARE(button->role(), role);
    QCOMPARE(button->matrixId, matrixId);
    QCOMPARE(button->indexText, index);
    QCOMPARE(button->groupId(), group);
    QCOMPARE(button->selfLocking(), 0);
    QCOMPARE(button->pressEnable(), pressEnable);
    // A matrix button shows its "text" in every look, never "off_text".
    QCOMPARE(button->pressText(), QString("In"));
    QCOMPARE(button->objectName(), QString("m"));
    QCOMPARE(recordsOf(*p), QStringList{"13|0|PageWidget||m"});
}

void TestCmdButtons::statusButtonTexts_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::newRow("both") << QByteArray(R"(,"text":"Open","off_text":"Shut")") << "Open" << "Shut";
    // The switch style takes both texts as they are, empty ones too.
    QTest::newRow("no text") << QByteArray(R"(,"off_text":"Shut")") << "" << "Shut";
    QTest::newRow("neither") << QByteArray() << "" << "";
}

void TestCmdButtons::statusButtonTexts()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, on);
    QFETCH(QString, off);
    // Two colours are given, "textOnColor" is empty and the off background has no key at all; the
    // last two must both end up at the switch's defaults.
    PageWidget *p = page(R"({"type":"CmdStatusButton","name":"s","x":5,"y":6,"w":90,"h":30,)"
                         R"("bgOnColor":"#102030","sliderOffColor":"#405060","textOnColor":"")" + keys + "}");
    QVERIFY(p);
    auto *button = qobject_cast<CmdStatusButton *>(p->findControl(CtCmdStatusButton));
    QVERIFY(button);
    QCOMPARE(button->textOn(), on);
    QCOMPARE(button->textOff(), off);
    QCOMPARE(button->bgColorOn(), QColor("#102030"));
    QCOMPARE(button->sliderColorOff(), QColor("#405060"));
    // Empty colours keep the switch's own.
    QCOMPARE(button->bgColorOff(), QColor(111, 122, 126));
    QCOMPARE(button->textOnColor(), QColor(255, 255, 255));
    QCOMPARE(button->geometry(), QRect(5, 6, 90, 30));
    QCOMPARE(recordsOf(*p), QStringList{"55|0|PageWidget||s"});
}

// Any stored number above 0 means on, so 2 does as well as 1. A text is not converted, even "1",
// and a negative number means off.
void TestCmdButtons::statusButtonStoredState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::newRow("stored 2") << "stored2" << true;
    QTest::newRow("stored 1") << "stored1" << true;
    QTest::newRow("nothing stored") << "unknown" << false;
    QTest::newRow("stored a text") << "storedText" << false;
    QTest::newRow("stored -3") << "storedNegative" << false;
}

// The state stored in mid_ctrl.json under the switch's name sets it at start.
void TestCmdButtons::statusButtonStoredState()
{
    QFETCH(QString, name);
    QFETCH(bool, checked);
    PageWidget *p = page(R"({"type":"CmdStatusButton","name":")" + name.toUtf8() + R"(","w":90,"h":30})");
    QVERIFY(p);
    auto *button = qobject_cast<CmdStatusButton *>(p->findControl(CtCmdStatusButton));
    QVERIFY(button);
    QCOMPARE(button->isChecked(), checked);
    // The checked state is there at once, but the knob may still be sliding, so its position is
    // read only after it has come to rest.
    QTRY_VERIFY_WITH_TIMEOUT(!button->isSliding(), 3000);
    // The knob's way is the width less the height: 90 - 30 = 60 when on, 0 when off.
    QCOMPARE(button->knobX(), checked ? 60 : 0);
}

// Setting the state from the store emits nothing, so neither the sender nor the page
// hears of it.
void TestCmdButtons::statusButtonSetStateSendsNothing()
{
    CmdStatusButton button;
    QSignalSpy changed(&button, &MySwitchButton::statusChanged);
    button.slotOnGetSwitchData(1);
    QVERIFY(button.isChecked());
    button.slotOnGetSwitchData(0);
    QVERIFY(!button.isChecked());
    // The two checks above show that the state did change, so a count of 0 means silence and not a
    // call without effect.
    QCOMPARE(changed.count(), 0);
}

void TestCmdButtons::placeholders_data()
{
    QTest::addColumn<QByteArray>("tmpl");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("text") << QByteArray("SW {IN} {OUT}\r\n") << "3" << "1" << QByteArray("SW 3 1\r\n");
    // Three digits in place of nine placeholder characters: six bytes shorter.
    QTest::newRow("12 and 7") << QByteArray("IN={IN} OUT={OUT};") << "12" << "7" << QByteArray("IN=12 OUT=7;");
    QTest::newRow("no placeholders") << QByteArray("PING") << "3" << "1" << QByteArray("PING");
    QTest::newRow("each twice") << QByteArray("{OUT}{IN}{OUT}{IN}") << "a" << "b" << QByteArray("baba");
    QTest::newRow("hex with zero and FF") << QByteArray::fromHex("53577B494E7D00FF") << "3" << "1"
                                          << QByteArray::fromHex("53573300FF");
    // Template bytes must pass through unchanged even where they are not valid text; a replacement
    // done on a decoded string would alter them.
    QTest::newRow("bytes that are not UTF-8") << QByteArray::fromHex("C328FE7B4F55547D") << "1" << "9"
                                              << QByteArray::fromHex("C328FE39");
    // The length counts bytes, not characters: the three characters of this output become nine
    // bytes.
    QTest::newRow("UTF-8 output") << QByteArray("{OUT}") << "1" << "输出一"
                                  << QByteArray::fromHex("e8be93e587bae4b880");
    // The input is itself a placeholder text and must stay as it is. Replacing {IN} first and then
    // {OUT} over the whole result would give "9-9".
    QTest::newRow("replacement not searched again") << QByteArray("{IN}-{OUT}") << "{OUT}" << "9"
                                                    << QByteArray("{OUT}-9");
    QTest::newRow("case-sensitive") << QByteArray("{in}{Out}") << "1" << "2" << QByteArray("{in}{Out}");
    QTest::newRow("unfinished") << QByteArray("{IN{OUT") << "1" << "2" << QByteArray("{IN{OUT");
    // Only the inner {IN} is a placeholder; the outer braces are plain data and stay.
    QTest::newRow("nested braces") << QByteArray("{{IN}}") << "1" << "2" << QByteArray("{1}");
}

void TestCmdButtons::placeholders()
{
    QFETCH(QByteArray, tmpl);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QByteArray, expected);
    MatrixButton button;
    button.setCmdTemplates({command("127.0.0.2", 4001, tmpl)});
    button.buildCommands(input, output);
    QCOMPARE(button.outgoing().size(), 1);
    // Compared as hex, so a failure shows zero and non-text bytes readably.
    QCOMPARE(button.outgoing().at(0).data.toHex(), expected.toHex());
    // The length must follow the result, not the template: "IN={IN} OUT={OUT};" has 18 bytes,
    // "IN=12 OUT=7;" has 12.
    QCOMPARE(button.outgoing().at(0).length, expected.size());
}

// Address, port, protocol and pause pass through; a command whose data comes out empty
// is left out; every build appends, clearCommands empties.
void TestCmdButtons::buildCommandsKeepsTheRecord()
{
    MatrixButton button;
    // Protocol 1 and pause 150 differ from the defaults of command(), so a field lost on the way
    // shows up.
    button.setCmdTemplates({command("127.0.0.3", 4002, "{IN}{OUT}", 1, 150), command("127.0.0.2", 4001, "B{OUT}")});
    // With both texts empty the first template comes out empty and is dropped, while "B{OUT}"
    // still leaves "B".
    button.buildCommands(QString(), QString());
    QCOMPARE(dataOf(button.outgoing()), QList<QByteArray>{"B"});
    // No clearCommands() in between, so "B" from the first build stays in front of the two new
    // commands.
    button.buildCommands("3", "4");
    QCOMPARE(dataOf(button.outgoing()), (QList<QByteArray>{"B", "34", "B4"}));
    const CmdMessage &first = button.outgoing().at(1);
    QCOMPARE(QByteArray(first.ip), QByteArray("127.0.0.3"));
    QCOMPARE(first.port, 4002);
    QCOMPARE(first.protocol, 1);
    QCOMPARE(first.delay, 150);
    QCOMPARE(first.length, 2);
    // Building must not write into the templates, or the next take would find no placeholders
    // left.
    QCOMPARE(dataOf(button.cmdTemplates()), (QList<QByteArray>{"{IN}{OUT}", "B{OUT}"}));
    button.clearCommands();
    QVERIFY(button.outgoing().isEmpty());
}

// Every signal and slot the three builders name exists with the named arguments.
void TestCmdButtons::noConnectWarnings()
{
    // Must exist before the page is built: Qt reports a failed connect by name only as a warning
    // at run time, while the builders do their work.
    LogCapture log;
    QVERIFY(page(R"({"type":"CmdButton","name":"c"},{"type":"MatrixButton","name":"m"},)"
                 R"({"type":"CmdStatusButton","name":"s"})"));
    // Three records show that all three builders ran; without them an empty log would prove
    // nothing.
    QCOMPARE(m_page->controls().size(), 3);
    // The page is torn down, deferred deletions included, while the log is still captured, so
    // warnings from that count too.
    m_page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(log.count("QObject::") == 0, qPrintable(log.lines().join('\n')));
}

// The macro makes the application object before the test object, as widgets need one. The moc
// include below is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCmdButtons)
#include "tst_cmdbuttons.moc"
