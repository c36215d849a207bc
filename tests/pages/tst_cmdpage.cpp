// The fixture page cmd.json: user-command buttons, a user-command switch and two matrix
// panels, clicked; what they send is captured on 127.0.0.2 .. 127.0.0.4 through the
// real command sender, and the switch states are read back from mid_ctrl.json.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/cmdmessageclient.h"
#include "net/thirddatamanager.h"
#include "pages/cmdbuttons.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"

#include "artifacts.h"
#include "fakenode.h"
#include "fixturepages.h"
#include "grabprobe.h"
#include "netns.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {

// The three capture points the fixture's commands go to, one fixed port each.
struct Sinks
{
    FakeNode udpA{QStringLiteral("127.0.0.2")}; // UDP 47001
    FakeNode tcpB{QStringLiteral("127.0.0.3")}; // TCP 47002
    FakeNode udpC{QStringLiteral("127.0.0.4")}; // UDP 47003

    bool listen() { return udpA.listenCommands(47001) && tcpB.listenTcp(47002) && udpC.listenCommands(47003); }
};

QList<QByteArray> bytesOf(const QList<FakeDatagram> &datagrams)
{
    QList<QByteArray> out;
    for (const FakeDatagram &d : datagrams)
        out.append(d.bytes);
    return out;
}

QList<QByteArray> tcpBytes(const FakeNode &node, quint16 port)
{
    QList<QByteArray> out;
    for (const FakeTcpConnection &c : node.tcpConnections(port))
        out.append(c.bytes);
    return out;
}

QJsonObject storedStates()
{
    return QJsonDocument::fromJson(readFile(GlobalData::instance()->getMidCtrlJsonPath())).object();
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

class TestCmdPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plainButtonPressAndRelease();
    void plainButtonWithoutOnList();
    void selfLockingButton();
    void groupButtons();
    void statusSwitchSendsThenStores();
    void takeBuildsOneListPerTake();
    void inputsSelectOneOutputsToggle();
    void takeWithoutOutputClearsSelection();
    void otherRoleAndOtherMatrixIgnored();
    void sameOutputTwice();
    void grabOfThePage();

private:
    // The matrix buttons of cmd.json.
    struct Panel
    {
        MatrixButton *in3, *in5, *out1, *out4, *take1, *odd, *take2;
        bool complete() const { return in3 && in5 && out1 && out4 && take1 && odd && take2; }
    };

    PageWidget *buildPage(const QString &file);
    // Builds cmd.json and finds its matrix buttons.
    Panel buildMatrixPanel();
    template<typename T>
    T *named(const char *name) const
    {
        return m_page ? m_page->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // HOME first: GlobalData takes the folder of mid_ctrl.json from it when first made.
    TestEnv m_env;
    QString m_pages;
    std::unique_ptr<Sinks> m_sinks;
    QScopedPointer<PageWidget> m_page;
};

void TestCmdPage::initTestCase()
{
    QVERIFY(m_env.isValid());
    m_pages = copyFixturePages(m_env);
    QVERIFY(!m_pages.isEmpty());
    UIData::instance()->setVlanMode(0);
}

void TestCmdPage::init()
{
    m_sinks.reset(new Sinks);
    QVERIFY(m_sinks->listen());
    ThirdDataManager::instance()->setValue("sw1", 0);
}

void TestCmdPage::cleanup()
{
    m_page.reset();
    // No sender outlives a test.
    CmdMessageClient::shutdown();
    m_sinks.reset();
}

PageWidget *TestCmdPage::buildPage(const QString &file)
{
    m_page.reset(new PageWidget(1, 0, file));
    return m_page.data();
}

TestCmdPage::Panel TestCmdPage::buildMatrixPanel()
{
    buildPage(m_pages + "/cmd.json");
    return {named<MatrixButton>("in3"),   named<MatrixButton>("in5"), named<MatrixButton>("out1"),
            named<MatrixButton>("out4"),  named<MatrixButton>("take1"), named<MatrixButton>("odd"),
            named<MatrixButton>("take2")};
}

// Press sends the kept on commands (the three broken ones never go out), release the
// off list.
void TestCmdPage::plainButtonPressAndRelease()
{
    buildPage(m_pages + "/cmd.json");
    auto *plain = named<CmdButton>("plain");
    QVERIFY(plain);
    QCOMPARE(plain->onCmdList().size(), 2);
    QTest::mousePress(plain, Qt::LeftButton, Qt::NoModifier, plain->rect().center());
    QVERIFY(m_sinks->udpA.waitCommands(1));
    QVERIFY(m_sinks->tcpB.waitTcpClosed(47002, 1));
    QCOMPARE(tcpBytes(m_sinks->tcpB, 47002), QList<QByteArray>{"PLAIN\r\n"});
    QTest::mouseRelease(plain, Qt::LeftButton, Qt::NoModifier, plain->rect().center());
    QVERIFY(m_sinks->udpA.waitCommands(2));
    QCOMPARE(bytesOf(m_sinks->udpA.commands()), (QList<QByteArray>{"PLAIN ON\r\n", "PLAIN OFF\r\n"}));
    QVERIFY(!storedStates().contains("plain"));
}

void TestCmdPage::plainButtonWithoutOnList()
{
    const QString file = m_env.path("p/offonly.json");
    QVERIFY(writeFile(file, R"({"Control":[{"type":"CmdButton","name":"b","w":80,"h":40,"off_cmd_data_list":[)"
                            R"({"ip":"127.0.0.2","port":47001,"protocol":0,"ms":0,"data":"OFF ONLY"}]}]})"));
    buildPage(file);
    auto *button = named<CmdButton>("b");
    QVERIFY(button);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QVERIFY(m_sinks->udpA.waitCommands(1)); // a stray on command would have come first
    QCOMPARE(bytesOf(m_sinks->udpA.commands()), QList<QByteArray>{"OFF ONLY"});
}

// Each click toggles: on list, then off list; the store keeps the state before the click.
void TestCmdPage::selfLockingButton()
{
    buildPage(m_pages + "/cmd.json");
    auto *lock = named<CmdButton>("lock");
    QVERIFY(lock);
    click(lock);
    QVERIFY(m_sinks->tcpB.waitTcpClosed(47002, 1));
    QVERIFY(lock->isSelected());
    QCOMPARE(storedStates().value("lock"), QJsonValue(0));
    click(lock);
    QVERIFY(m_sinks->tcpB.waitTcpClosed(47002, 2));
    QVERIFY(!lock->isSelected());
    QCOMPARE(storedStates().value("lock"), QJsonValue(1));
    QCOMPARE(tcpBytes(m_sinks->tcpB, 47002), (QList<QByteArray>{"LIGHT 1\r\n", "LIGHT 0\r\n"}));
}

// Radio buttons: the selected one clicked again sends nothing; another one sends its on
// list and the previous one its off list, in the order of the page's control list.
void TestCmdPage::groupButtons()
{
    buildPage(m_pages + "/cmd.json");
    auto *s1 = named<CmdButton>("source1");
    auto *s2 = named<CmdButton>("source2");
    auto *s3 = named<CmdButton>("source3");
    QVERIFY(s1 && s2 && s3);
    click(s1);
    click(s1);
    click(s2); // source1 comes first in the control list: its off list goes first
    click(s3);
    click(s1); // source1 is now first again, before the previous source3
    QVERIFY(m_sinks->udpC.waitCommands(7));
    QCOMPARE(bytesOf(m_sinks->udpC.commands()),
             (QList<QByteArray>{"S1 ON", "S1 OFF", "S2 ON", "S2 OFF", "S3 ON", "S1 ON", "S3 OFF"}));
    QVERIFY(s1->isSelected() && !s2->isSelected() && !s3->isSelected());
    for (const char *name : {"source1", "source2", "source3"})
        QVERIFY(!storedStates().contains(name));
}

void TestCmdPage::statusSwitchSendsThenStores()
{
    buildPage(m_pages + "/cmd.json");
    auto *sw = named<CmdStatusButton>("sw1");
    QVERIFY(sw);
    QVERIFY(!sw->isChecked());
    click(sw);
    QVERIFY(m_sinks->udpC.waitCommands(1));
    QCOMPARE(m_sinks->udpC.commands().at(0).bytes, QByteArray("SW1ON"));
    QCOMPARE(storedStates().value("sw1"), QJsonValue(1));
    click(sw);
    QVERIFY(m_sinks->udpC.waitCommands(2));
    QCOMPARE(m_sinks->udpC.commands().at(1).bytes, QByteArray("SW1OFF"));
    QCOMPARE(storedStates().value("sw1"), QJsonValue(0));
}

// Input 3, outputs 1 and 4, templates A and B: A(3,1), B(3,1), A(3,4), B(3,4) in one
// list; the selection is cleared.
void TestCmdPage::takeBuildsOneListPerTake()
{
    const Panel m = buildMatrixPanel();
    QVERIFY(m.complete());
    MatrixButton *in3 = m.in3, *out1 = m.out1, *out4 = m.out4, *take = m.take1;
    click(out4);
    click(in3);
    click(out1);
    QVERIFY(in3->isSelected() && out1->isSelected() && out4->isSelected());
    click(take);
    const QList<QByteArray> expected{"SW 3 1\r\n", QByteArray::fromHex("53573331" "00ff"), "SW 3 4\r\n",
                                     QByteArray::fromHex("53573334" "00ff")};
    QList<QByteArray> built;
    for (const CmdMessage &cmd : take->outgoing())
        built.append(cmd.data);
    QCOMPARE(built, expected);
    QVERIFY(m_sinks->udpA.waitCommands(4));
    QCOMPARE(bytesOf(m_sinks->udpA.commands()), expected);
    QVERIFY(!in3->isSelected() && !out1->isSelected() && !out4->isSelected() && !take->isSelected());
}

void TestCmdPage::inputsSelectOneOutputsToggle()
{
    const Panel m = buildMatrixPanel();
    QVERIFY(m.complete());
    MatrixButton *in3 = m.in3, *in5 = m.in5, *out1 = m.out1, *out4 = m.out4;
    click(in3);
    click(out1);
    click(in5);
    QVERIFY(!in3->isSelected() && in5->isSelected());
    click(in5);
    QVERIFY(in5->isSelected());
    click(out4);
    click(out1);
    QVERIFY(!out1->isSelected() && out4->isSelected() && in5->isSelected());
}

// No output: nothing goes out and the input is deselected; the next take with both
// sends only its own commands.
void TestCmdPage::takeWithoutOutputClearsSelection()
{
    const Panel m = buildMatrixPanel();
    QVERIFY(m.complete());
    MatrixButton *in3 = m.in3, *in5 = m.in5, *out4 = m.out4, *take = m.take1;
    click(in3);
    click(take);
    QVERIFY(!in3->isSelected());
    QVERIFY(take->outgoing().isEmpty());
    click(out4);
    click(take); // output but no input: nothing either
    QVERIFY(!out4->isSelected());
    click(in5);
    click(out4);
    click(take);
    QVERIFY(m_sinks->udpA.waitCommands(2));
    QTest::qWait(100);
    QCOMPARE(bytesOf(m_sinks->udpA.commands()),
             (QList<QByteArray>{"SW 5 4\r\n", QByteArray::fromHex("53573534" "00ff")}));
}

// A role-5 button does nothing; the take of matrix 2 neither sends for nor clears the
// selection of matrix 1.
void TestCmdPage::otherRoleAndOtherMatrixIgnored()
{
    const Panel m = buildMatrixPanel();
    QVERIFY(m.complete());
    MatrixButton *odd = m.odd, *in3 = m.in3, *out1 = m.out1, *take1 = m.take1, *take2 = m.take2;
    click(in3);
    click(out1);
    click(odd);
    QVERIFY(!odd->isSelected());
    QVERIFY(odd->outgoing().isEmpty());
    click(take2);
    QVERIFY(take2->outgoing().isEmpty());
    QVERIFY(in3->isSelected() && out1->isSelected());
    click(take1);
    QVERIFY(m_sinks->udpA.waitCommands(2));
    QTest::qWait(100);
    QCOMPARE(m_sinks->udpA.commands().size(), 2);
    QVERIFY(m_sinks->udpC.commands().isEmpty());
}

void TestCmdPage::sameOutputTwice()
{
    const QByteArray button = R"({"type":"MatrixButton","w":40,"h":20,"matrix_id":1,)";
    const QString file = m_env.path("p/twice.json");
    QVERIFY(writeFile(file, "{\"Control\":[" + button + R"("name":"i","matrix_button_type":1,"matrix_index":"7"},)"
                                + button + R"("name":"a","matrix_button_type":2,"matrix_index":"5"},)" + button
                                + R"("name":"b","matrix_button_type":2,"matrix_index":"5"},)" + button
                                + R"("name":"t","on_cmd_data_list":[{"ip":"127.0.0.2","port":47001,)"
                                  R"("protocol":0,"ms":0,"data":"{IN}>{OUT}"}]}]})"));
    buildPage(file);
    for (const char *name : {"i", "a", "b", "t"})
        QVERIFY(named<MatrixButton>(name));
    click(named<MatrixButton>("i"));
    click(named<MatrixButton>("a"));
    click(named<MatrixButton>("b"));
    click(named<MatrixButton>("t"));
    QVERIFY(m_sinks->udpA.waitCommands(2));
    QTest::qWait(100);
    QCOMPARE(bytesOf(m_sinks->udpA.commands()), (QList<QByteArray>{"7>5", "7>5"}));
}

// The page shown with "sw1" stored as on and a group button clicked; the picture is kept.
void TestCmdPage::grabOfThePage()
{
    ThirdDataManager::instance()->setValue("sw1", 1);
    buildPage(m_pages + "/cmd.json");
    auto *plain = named<CmdButton>("plain");
    auto *source2 = named<CmdButton>("source2");
    auto *sw = named<CmdStatusButton>("sw1");
    QVERIFY(plain && source2 && sw);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
    click(source2);
    QVERIFY(m_sinks->udpC.waitCommands(1)); // its on list went out
    QVERIFY(sw->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!sw->isSliding(), 3000);
    QCOMPARE(sw->knobX(), sw->width() - sw->height());
    flushEvents();

    const QImage shot = m_page->grab().toImage();
    QVERIFY(keepArtifact(shot, "cmd_page.png"));
    const QPoint plainCorner = plain->geometry().topLeft() + QPoint(6, 6);
    QVERIFY2(colorNear(shot.pixelColor(plainCorner), QColor("#2e7d32"), 2), qPrintable(describePixel(shot, plainCorner)));
    const QPoint selectedCorner = source2->geometry().topLeft() + QPoint(6, 6);
    QVERIFY2(colorNear(shot.pixelColor(selectedCorner), QColor("#ff8f00"), 2),
             qPrintable(describePixel(shot, selectedCorner)));
    // The knob (2 px inside the track, as tall as the track less 4 px) sits at the right end.
    const int knob = qMin(sw->width(), sw->height()) - 4;
    const QPoint right = sw->geometry().topLeft() + QPoint(2 + sw->knobX() + knob / 2, 2 + knob / 2);
    const QPoint left = sw->geometry().topLeft() + QPoint(2 + knob / 2, 2 + knob / 2);
    QVERIFY2(colorNear(shot.pixelColor(right), QColor("#ffeb3b"), 2), qPrintable(describePixel(shot, right)));
    QVERIFY2(!colorNear(shot.pixelColor(left), QColor("#ffeb3b"), 40), qPrintable(describePixel(shot, left)));
}

VELSTRO_ISOLATED_TEST_MAIN(TestCmdPage, QApplication)
#include "tst_cmdpage.moc"
