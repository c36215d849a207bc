// The encoder input crop pop-up: the crop rectangle or the reset reaches the encoder's UDP
// 6004 as "setenccrop", the odd-number check before the size check, the input size from
// the record and then from the encoder's own reply (and no one else's), the margin fields'
// validator, the inner frame's geometry and closing by a press outside it.
#include "core/uidata.h"
#include "net/udpclient.h"
#include "settings/sourcecropframe.h"

#include "dbtestutil.h"
#include "fakenode.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "netns.h"
#include "testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Every test here uses host 2 of this block, so the fake node and the record given to the frame
// name the same address.
const int kBlock = FakeNodeBlock::EncoderCrop;
QString nodeIp(int host) { return FakeNode::address(kBlock, host); }

// The record starts as all zero bytes and each strncpy leaves the last byte of its array alone, so
// the texts stay terminated even if cut. An empty ip is allowed and gives a source without
// address.
SourceInfo encoderRecord(const QString &ip, int width, int height)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, "src-1", sizeof s.id - 1);
    s.type = 1;
    std::strncpy(s.ip, ip.toLatin1().constData(), sizeof s.ip - 1);
    s.width = width;
    s.height = height;
    const QByteArray subUrl = (ip + ":9705/channel=0/stream=1").toLatin1();
    std::strncpy(s.sub_media_url, subUrl.constData(), sizeof s.sub_media_url - 1);
    return s;
}

// "x,y,width,height" of a setenccrop command with chn 0 and nothing else; "bad ..." otherwise.
QString decodeCrop(const FakeDatagram &d)
{
    if (!d.isJson())
        return QStringLiteral("bad: not JSON");
    const QJsonObject o = d.json();
    // QJsonObject::keys() returns its keys sorted, so this list must stay alphabetical. Comparing
    // the whole list also catches a missing or an additional key.
    const QStringList keys{"chn", "cmd", "height", "width", "x", "y"};
    if (o.keys() != keys || o.value("cmd").toString() != "setenccrop" || !o.value("chn").isDouble()
        || o.value("chn").toInt() != 0)
        return QStringLiteral("bad: ") + QString::fromUtf8(d.bytes);
    return QStringLiteral("%1,%2,%3,%4")
        .arg(o.value("x").toInt())
        .arg(o.value("y").toInt())
        .arg(o.value("width").toInt())
        .arg(o.value("height").toInt());
}

} // namespace

// Each test, and each data row, gets its own database and fake node from init(). It then builds
// the frame with open(), acts on child widgets found by object name, and reads the outcome from
// the node's datagrams, the captured prompts or signalExit.
class TestSourceCropFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void apply_data();
    void apply();
    void resetSendsZeros();
    void queryOnEveryTaking();
    void marginValidator();
    void innerFrame_data();
    void innerFrame();
    void pressOutsideCloses();

private:
    // A failed QVERIFY in here returns from open() only, so each caller has to check
    // QTest::currentTestFailed() before it touches m_frame.
    void open(const SourceInfo &record, const QSize &page = QSize(1920, 1080));
    QLineEdit *edit(const char *name) const { return m_frame->findChild<QLineEdit *>(name); }
    QStringList sent() const;
    // Runs what is posted, so queued clicks and posted messages are done.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QScopedPointer<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<FakeNode> m_node; // UDP 6004 and 7000
    std::unique_ptr<QWidget> m_page;
    // Not owned: the frame is a child of m_page and dies with it, so cleanup() sets this back to
    // null.
    SourceCropFrame *m_frame = nullptr;
    std::unique_ptr<QSignalSpy> m_replies;
    InfoPrompt m_prompt;
};

void TestSourceCropFrame::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Messages and labels in the source language, stored in a database of the test's own.
    FreshDb db;
    // The Chinese button texts and messages compared below depend on this language.
    UIData::instance()->setLanguage(0);
}

void TestSourceCropFrame::init()
{
    m_db.reset(new FreshDb);
    m_node.reset(new FakeNode(nodeIp(2)));
    QVERIFY(m_node->listenCommands());
    QVERIFY(m_node->listenBinary());
    // The prompt recorder is a member that outlives the single test, so messages of the previous
    // row must be dropped here.
    m_prompt.shown.clear();
    Prompt::install(&m_prompt);
}

// Takes things down from user to used: the spy before the client it watches, the page with its
// frame before the node and the database. The recorder is uninstalled last, so a message during
// teardown still lands in it.
void TestSourceCropFrame::cleanup()
{
    m_replies.reset();
    m_page.reset();
    m_frame = nullptr;
    m_node.reset();
    m_db.reset();
    Prompt::install(nullptr);
}

void TestSourceCropFrame::open(const SourceInfo &record, const QSize &page)
{
    m_page.reset(new QWidget);
    m_page->resize(page);
    m_frame = new SourceCropFrame(m_page.get());
    auto *udp = m_frame->findChild<UDPClient *>();
    QVERIFY(udp);
    // The spy must exist before setSourceInfo(), which sends the query; otherwise an early reply
    // could go uncounted.
    m_replies.reset(new QSignalSpy(udp, &UDPClient::recvData));
    // Taking a source and being shown must not ask for closing; the last line of open() checks
    // this.
    QSignalSpy exits(m_frame, &SourceCropFrame::signalExit);
    m_frame->setSourceInfo(record);
    // The frame covers the page from its origin, so the geometry and click positions in the tests
    // are the same in frame and page coordinates.
    m_frame->setFixedSize(page);
    m_frame->move(0, 0);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QCOMPARE(exits.count(), 0);
}

QStringList TestSourceCropFrame::sent() const
{
    QStringList out;
    for (const FakeDatagram &d : m_node->commands())
        out << decodeCrop(d);
    return out;
}

void TestSourceCropFrame::apply_data()
{
    QTest::addColumn<QStringList>("margins"); // top, bottom, left, right
    QTest::addColumn<int>("replyWidth");      // 0: the encoder stays silent
    QTest::addColumn<int>("replyHeight");
    QTest::addColumn<int>("replyLength"); // -1: as built
    QTest::addColumn<QString>("expected"); // the command, or the message shown
    const QStringList zero{"0", "0", "0", "0"};
    QTest::newRow("all margins 0") << zero << 0 << 0 << -1 << "0,0,1920,1080";
    // Left becomes x and top becomes y. The width is 1920 - 30 - 40 = 1850 and the height 1080 -
    // 10 - 20 = 1050.
    QTest::newRow("margins") << QStringList{"10", "20", "30", "40"} << 0 << 0 << -1 << "30,10,1850,1050";
    QTest::newRow("empty fields count 0") << QStringList{"", "", "", ""} << 0 << 0 << -1 << "0,0,1920,1080";
    // The smallest accepted width: 1920 - 928 - 928 = 64. The next row leaves 62 and is refused.
    QTest::newRow("left 928, right 928") << QStringList{"0", "0", "928", "928"} << 0 << 0 << -1 << "928,0,64,1080";
    QTest::newRow("left 930, right 928") << QStringList{"0", "0", "930", "928"} << 0 << 0 << -1 << "裁剪比例过大";
    // The height has the same limit: 1080 - 500 - 518 = 62 is refused.
    QTest::newRow("height 62") << QStringList{"500", "518", "0", "0"} << 0 << 0 << -1 << "裁剪比例过大";
    QTest::newRow("top 3") << QStringList{"3", "0", "0", "0"} << 0 << 0 << -1 << "所有参数必须是偶数";
    // Both faults at once, an odd top and a width of 62. The expected message shows that the odd
    // check comes first.
    QTest::newRow("top 3, too little left") << QStringList{"3", "0", "930", "928"} << 0 << 0 << -1
                                            << "所有参数必须是偶数";
    QTest::newRow("right 1") << QStringList{"0", "0", "0", "1"} << 0 << 0 << -1 << "所有参数必须是偶数";
    QTest::newRow("reply 3840 x 2160") << zero << 3840 << 2160 << -1 << "0,0,3840,2160";
    // From here on the encoder does answer, but with a reply the frame must ignore, so the crop is
    // still worked out from the record's 1920 x 1080.
    QTest::newRow("reply cut to 203 bytes") << zero << 3840 << 2160 << 203 << "0,0,1920,1080";
    QTest::newRow("reply of width 0") << zero << 0 << 2160 << -1 << "0,0,1920,1080";
    QTest::newRow("reply over 16384") << zero << 16386 << 2160 << -1 << "0,0,1920,1080";
}

void TestSourceCropFrame::apply()
{
    QFETCH(QStringList, margins);
    QFETCH(int, replyWidth);
    QFETCH(int, replyHeight);
    QFETCH(int, replyLength);
    QFETCH(QString, expected);
    // Either value is enough, so that the row with width 0 and height 2160 really sends its reply.
    const bool answers = replyWidth != 0 || replyHeight != 0;
    FakeNodeInfo info;
    info.viWidth = replyWidth;
    info.viHeight = replyHeight;
    m_node->setInfo(info);
    m_node->setReplyLength(0x679B, replyLength);
    // The node has to be set up before open(), because the query goes out as soon as the frame
    // takes the source.
    m_node->setBinaryAnswering(answers);
    open(encoderRecord(nodeIp(2), 1920, 1080));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_node->waitBinaryRequests(1));
    if (answers)
        QVERIFY(m_replies->count() > 0 || m_replies->wait(kHangGuardMs));

    // Same order as the margins column: top, bottom, left, right.
    const char *names[] = {"lineEdit", "lineEdit_2", "lineEdit_3", "lineEdit_4"};
    for (int i = 0; i < 4; ++i)
        edit(names[i])->setText(margins.at(i));
    auto *applyButton = m_frame->findChild<QPushButton *>("ApplyBtn");
    QVERIFY(applyButton);
    QCOMPARE(applyButton->text(), QStringLiteral("应用"));
    applyButton->click();
    // Queued: nothing happens inside the click.
    QVERIFY(m_node->commands().isEmpty());
    QVERIFY(m_prompt.shown.isEmpty());
    settle();
    // Only an expected command contains an ASCII comma; the messages have none, so this tells the
    // two kinds of row apart.
    if (expected.contains(',')) {
        QVERIFY(m_node->waitCommands(1));
        // Comparing the whole list also proves that one click sent one command.
        QCOMPARE(sent(), QStringList{expected});
        QVERIFY(m_prompt.shown.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|" + expected}, kHangGuardMs);
    // Nothing went out before the reset that follows.
    m_frame->findChild<QPushButton *>("ResetBtn")->click();
    QVERIFY(m_node->waitCommands(1));
    // Had the refused Apply sent a crop, the list would hold a second entry.
    QCOMPARE(sent(), QStringList{"0,0,0,0"});
}

// Five zeros, whatever the fields hold; the fields keep their texts.
void TestSourceCropFrame::resetSendsZeros()
{
    open(encoderRecord(nodeIp(2), 1920, 1080));
    if (QTest::currentTestFailed())
        return;
    edit("lineEdit")->setText("100");
    // An odd value, which Apply would refuse, shows that the reset does not go through the margin
    // checks.
    edit("lineEdit_3")->setText("3");
    auto *reset = m_frame->findChild<QPushButton *>("ResetBtn");
    QCOMPARE(reset->text(), QStringLiteral("还原"));
    reset->click();
    QVERIFY(m_node->waitCommands(1));
    QCOMPARE(sent(), QStringList{"0,0,0,0"});
    QCOMPARE(edit("lineEdit")->text(), QStringLiteral("100"));
    QVERIFY(m_prompt.shown.isEmpty());
}

// Every taking of a source asks its encoder again (156 bytes, 0x679A, wildcards); the
// record's size holds until the reply; a source without address asks nothing.
void TestSourceCropFrame::queryOnEveryTaking()
{
    // With a silent encoder, inputSize() can only come from the record.
    m_node->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2), 1280, 720));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_frame->inputSize(), QSize(1280, 720));
    // Same address as before, so the second request shows that the query is not skipped for a
    // known encoder.
    m_frame->setSourceInfo(encoderRecord(nodeIp(2), 1920, 1080));
    QCOMPARE(m_frame->inputSize(), QSize(1920, 1080));
    QVERIFY(m_node->waitBinaryRequests(2));
    for (const FakeDatagram &d : m_node->binaryRequests()) {
        QCOMPARE(d.bytes.size(), 156);
        // The command 0x679A as a little-endian 32-bit value.
        QCOMPARE(d.bytes.mid(4, 4), QByteArray::fromHex("9a670000"));
        QCOMPARE(d.bytes.mid(12, 4), QByteArray::fromHex("88000000"));
        // The explicit length keeps the terminating zero in the comparison: 15 characters plus one
        // here, 17 plus one in the next check.
        QCOMPARE(d.bytes.mid(24, 16), QByteArray("255.255.255.255\0", 16));
        QCOMPARE(d.bytes.mid(88, 18), QByteArray("FF:FF:FF:FF:FF:FF\0", 18));
    }
    SourceInfo noIp = encoderRecord(QString(), 640, 480);
    m_frame->setSourceInfo(noIp);
    QCOMPARE(m_frame->inputSize(), QSize(640, 480));
    // The address is gone, and so is everything sent to it.
    m_frame->findChild<QPushButton *>("ResetBtn")->click();
    settle();
    // A datagram that must not come cannot be waited for, so this gives a wrong one time to
    // arrive. The two requests counted next are the earlier ones.
    QTest::qWait(200);
    QCOMPARE(m_node->binaryRequests().size(), 2);
    QVERIFY(m_node->commands().isEmpty());
}

// Each margin takes 0 or 1 to 999 without leading zeros, and starts at "0".
void TestSourceCropFrame::marginValidator()
{
    open(encoderRecord(nodeIp(2), 1920, 1080));
    if (QTest::currentTestFailed())
        return;
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {{"999", "999"}, {"1000", "100"}, {"012", "0"}, {"-4", "4"}, {"7a", "7"}};
    for (const char *name : {"lineEdit", "lineEdit_2", "lineEdit_3", "lineEdit_4"}) {
        QLineEdit *e = edit(name);
        QVERIFY(e);
        QCOMPARE(e->text(), QStringLiteral("0"));
        for (const auto &c : cases) {
            // Without this the keys would be added to the initial "0" or to the previous case's
            // text.
            e->clear();
            QTest::keyClicks(e, c.typed);
            QCOMPARE(e->text(), QString::fromLatin1(c.kept));
        }
    }
}

void TestSourceCropFrame::innerFrame_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("inner");
    // 2/5 of the width and 3/5 of the height, centred: 768 x 648 at (1920 - 768) / 2 = 576 and
    // (1080 - 648) / 2 = 216.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QRect(576, 216, 768, 648);
    // The shares would be 400 x 420, and both sides fill the page instead. The next two rows show
    // that each side is decided on its own: 480 wide is kept with the full height, 540 high with
    // the full width.
    QTest::newRow("1000 x 700") << QSize(1000, 700) << QRect(0, 0, 1000, 700);
    QTest::newRow("1200 x 700, 2/5 is 480") << QSize(1200, 700) << QRect(360, 0, 480, 700);
    QTest::newRow("1000 x 900") << QSize(1000, 900) << QRect(0, 180, 1000, 540);
}

void TestSourceCropFrame::innerFrame()
{
    QFETCH(QSize, page);
    QFETCH(QRect, inner);
    open(encoderRecord(nodeIp(2), 1920, 1080), page);
    if (QTest::currentTestFailed())
        return;
    QWidget *pop = m_frame->findChild<QWidget *>("PopWidget");
    QVERIFY(pop);
    QCOMPARE(pop->geometry(), inner);
    // The pop-up must stay a child inside the page and not become a window of its own.
    QVERIFY(!m_frame->isWindow());
}

// A press inside the inner frame, edges included, leaves it open; one pixel outside, or
// the close button, closes it.
void TestSourceCropFrame::pressOutsideCloses()
{
    open(encoderRecord(nodeIp(2), 1920, 1080));
    if (QTest::currentTestFailed())
        return;
    QSignalSpy exits(m_frame, &SourceCropFrame::signalExit);
    const QRect inner(576, 216, 768, 648);
    // QRect::bottomRight() is the last pixel inside, here (1343, 863), so the corner itself still
    // counts as inside and one pixel further down is outside.
    for (const QPoint &p : {inner.topLeft(), inner.bottomRight(), inner.center()}) {
        QTest::mouseClick(m_frame, Qt::LeftButton, Qt::NoModifier, p);
        QCOMPARE(exits.count(), 0);
    }
    const QPoint outside[] = {inner.topLeft() - QPoint(1, 0), inner.bottomRight() + QPoint(0, 1),
                              QPoint(10, 10)};
    for (const QPoint &p : outside) {
        // The frame only emits signalExit and stays usable, so each press is measured against the
        // count before it.
        const int before = exits.count();
        QTest::mouseClick(m_frame, Qt::LeftButton, Qt::NoModifier, p);
        QCOMPARE(exits.count(), before + 1);
    }
    m_frame->findChild<QPushButton *>("ExBtn")->click();
    // Three presses outside plus the close button, which emits within the click, without a queued
    // step.
    QCOMPARE(exits.count(), 4);
}

VELSTRO_ISOLATED_TEST_MAIN(TestSourceCropFrame, QApplication)
#include "tst_sourcecropframe.moc"
