// The KVM window: every mouse, wheel and touch action becomes one 111-byte datagram at UDP
// 6001 of the encoder, with the point mapped into the encoder's input picture and moved by
// the source's offsets; the input size follows the encoder's own reply, and only that; the
// offsets dialog; the card the datagrams leave from; the window opened from a page's
// KVM button reaching a fake encoder; and its own stream running while the preview
// strip's streams pause.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/sourceextensiontable.h"
#include "net/udpclient.h"
#include "pages/panelbuttons.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "settings/kvmcontrolform.h"
#include "settings/kvmpreviewframe.h"
#include "settings/kvmpreviewwidget.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "preview/videoframestore.h"
#include "sources/previewframe.h"
#include "sources/previewitemwidget.h"

#include "../pages/popuppage.h"
#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakecards.h"
#include "fakeencoder.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "sourcerows.h"
#include "streamgen.h"
#include "threadcount.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTouchDevice>
#include <QWindow>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <limits>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::KvmWindow;
QString nodeIp(int host) { return FakeNode::address(kBlock, host); }

// The widget is half the input picture: one widget pixel is two picture pixels.
const QSize kPage(960, 540);

quint32 u32At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

QByteArray textAt(const QByteArray &b, int offset, int capacity)
{
    const QByteArray field = b.mid(offset, capacity);
    return field.left(field.indexOf('\0') < 0 ? capacity : field.indexOf('\0'));
}

bool zerosAt(const QByteArray &b, int offset, int count)
{
    for (int i = 0; i < count; ++i)
        if (b.at(offset + i) != 0)
            return false;
    return true;
}

// "buttons,x,y,wheel" of one KVM datagram, read by offset; "bad ..." when its frame is wrong.
QString decodeEvent(const QByteArray &b, const QByteArray &sourceIp, const QByteArray &localIp = QByteArray())
{
    if (b.size() != 111)
        return QStringLiteral("bad size %1").arg(b.size());
    if (u32At(b, 0) != 0 || u32At(b, 4) != 0x8102 || u32At(b, 8) != 0 || u32At(b, 12) != 91 || u32At(b, 16) != 0)
        return QStringLiteral("bad header");
    if (textAt(b, 20, 32) != sourceIp || !zerosAt(b, 20 + sourceIp.size(), 32 - sourceIp.size()))
        return QStringLiteral("bad source_ip ") + QString::fromLatin1(textAt(b, 20, 32));
    if (textAt(b, 52, 32) != localIp || !zerosAt(b, 52 + localIp.size(), 32 - localIp.size()))
        return QStringLiteral("bad local_ip ") + QString::fromLatin1(textAt(b, 52, 32));
    if (!zerosAt(b, 84, 12) || b.at(97) != 0 || !zerosAt(b, 107, 4))
        return QStringLiteral("bad reserved bytes");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(quint8(b.at(96)))
        .arg(qint32(u32At(b, 98)))
        .arg(qint32(u32At(b, 102)))
        .arg(quint8(b.at(106)));
}

SourceInfo encoderRecord(const QString &ip, int width = 1920, int height = 1080, const char *id = "src-1")
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, "机房一号", sizeof s.name - 1);
    s.type = 1;
    std::strncpy(s.ip, ip.toLatin1().constData(), sizeof s.ip - 1);
    s.width = width;
    s.height = height;
    const QByteArray url = (ip + ":9705/channel=0/stream=0").toLatin1();
    const QByteArray subUrl = (ip + ":9705/channel=0/stream=1").toLatin1();
    std::strncpy(s.media_url, url.constData(), sizeof s.media_url - 1);
    std::strncpy(s.sub_media_url, subUrl.constData(), sizeof s.sub_media_url - 1);
    return s;
}

// The page's KVM button for the current source, clicked through the queued route the
// builder makes.
void clickKvmButton(PopupPage &page)
{
    KvmButton button;
    button.classification = 1;
    QObject::connect(&button, SIGNAL(clicked()), page.page.data(), SLOT(slotOnKvmButtonClick()),
                     Qt::QueuedConnection);
    button.click();
    settle();
}

// One input action on the preview.
struct Action
{
    enum Kind { Press, Release, Move, Wheel } kind;
    QPoint at;
    Qt::MouseButton button = Qt::LeftButton;
    int delta = 0;
};
using Actions = QList<Action>;

void perform(QWidget *w, const Action &a)
{
    switch (a.kind) {
    case Action::Press: {
        QMouseEvent e(QEvent::MouseButtonPress, a.at, w->mapToGlobal(a.at), a.button, a.button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case Action::Release: {
        QMouseEvent e(QEvent::MouseButtonRelease, a.at, w->mapToGlobal(a.at), a.button, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case Action::Move: {
        QMouseEvent e(QEvent::MouseMove, a.at, w->mapToGlobal(a.at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case Action::Wheel: {
        QWheelEvent e(QPointF(a.at), QPointF(w->mapToGlobal(a.at)), QPoint(), QPoint(0, a.delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        break;
    }
    }
}

// Answers the offsets dialog with its own values, accepting or rejecting it.
class OffsetsPrompt : public InfoPrompt
{
public:
    int exec(QDialog *dialog) override
    {
        ++runs;
        auto *x = dialog->findChild<QSpinBox *>("spinBox");
        auto *y = dialog->findChild<QSpinBox *>("spinBox_2");
        if (!x || !y)
            return QDialog::Rejected;
        shownX = x->value();
        shownY = y->value();
        x->setValue(newX);
        y->setValue(newY);
        QPushButton *button = dialog->findChild<QPushButton *>(accept ? "pushButton_3" : "pushButton_4");
        if (button)
            button->click();
        return dialog->result();
    }
    int runs = 0;
    int shownX = -1, shownY = -1;
    int newX = 0, newY = 0;
    bool accept = true;
};

} // namespace

Q_DECLARE_METATYPE(Actions)

class TestKvmWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mouseAndWheel_data();
    void mouseAndWheel();
    void inputSizeReply_data();
    void inputSizeReply();
    void touchGestures_data();
    void touchGestures();
    void touchOnTitleBarSendsNothing();
    void titleBarDrags();
    void emptyIpSendsNothing();
    void offsetsDialog();
    void localAddressAndCard_data();
    void localAddressAndCard();
    void noAreaSendsNothing();
    void closeButtonHides();
    void barButtonsRead_data();
    void barButtonsRead();
    void endToEndFromPage();
    void ownStreamRunsWhileOthersPause();

private:
    // Opens the window over a page of kPage the way a page does, for record.
    void open(const SourceInfo &record);
    KvmPreviewWidget *widget() const { return m_frame->previewWidget(); }
    // The KVM datagrams at the 6001 fake, decoded.
    QStringList events(const QByteArray &localIp = QByteArray()) const;

    QScopedPointer<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<FakeNode> m_input;  // UDP 6001
    std::unique_ptr<FakeNode> m_binary; // UDP 6004 and 7000
    std::unique_ptr<QWidget> m_page;
    QPointer<KvmPreviewFrame> m_frame;
    std::unique_ptr<QSignalSpy> m_replies; // of the window's own socket
    QTouchDevice *m_touch = nullptr;
};

void TestKvmWindow::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    m_touch = QTest::createTouchDevice();
}

void TestKvmWindow::init()
{
    m_db.reset(new FreshDb);
    m_views.reset(new PlainVideoViews);
    m_input.reset(new FakeNode(nodeIp(2)));
    QVERIFY(m_input->listenCommands(6001));
    m_binary.reset(new FakeNode(nodeIp(2)));
    QVERIFY(m_binary->listenCommands());
    QVERIFY(m_binary->listenBinary());
}

void TestKvmWindow::cleanup()
{
    m_replies.reset();
    delete m_frame.data();
    m_page.reset();
    m_input.reset();
    m_binary.reset();
    // The stream threads the row started end within it: one still running would log,
    // or read settings, after the row.
    QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
    m_views.reset();
    Prompt::install(nullptr);
    UIData::instance()->setVlanMode(0);
    GlobalData::instance()->setSelectedLocalIp(QString());
    GlobalData::instance()->setInterfaceProvider({});
    m_db.reset();
}

void TestKvmWindow::open(const SourceInfo &record)
{
    m_page.reset(new QWidget);
    m_page->resize(kPage);
    m_frame = new KvmPreviewFrame(m_page.get());
    // Before the query goes out, so no reply is missed.
    auto *udp = widget()->findChild<UDPClient *>();
    QVERIFY(udp);
    m_replies.reset(new QSignalSpy(udp, &UDPClient::recvData));
    m_frame->setFixedSize(kPage);
    m_frame->move(0, 0);
    m_frame->setStreamType(1);
    m_frame->setSourceInfo(record);
    m_frame->startPreview();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QCOMPARE(widget()->size(), kPage);
}

QStringList TestKvmWindow::events(const QByteArray &localIp) const
{
    QStringList out;
    for (const FakeDatagram &d : m_input->commands())
        out << decodeEvent(d.bytes, nodeIp(2).toLatin1(), localIp);
    return out;
}

void TestKvmWindow::mouseAndWheel_data()
{
    QTest::addColumn<QSize>("recordSize");
    QTest::addColumn<QPoint>("offset"); // stored for the source before it is taken
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<QStringList>("sent");
    const QPoint centre(480, 270);
    const QSize full(1920, 1080);
    QTest::newRow("centre press, release")
        << full << QPoint() << Actions{{Action::Press, centre}, {Action::Release, centre}}
        << QStringList{"1,960,540,0", "0,960,540,0"};
    QTest::newRow("right and bottom edge") << full << QPoint() << Actions{{Action::Move, QPoint(960, 540)}}
                                           << QStringList{"0,1919,1079,0"};
    QTest::newRow("left and top, beyond") << full << QPoint() << Actions{{Action::Move, QPoint(-4, -4)}}
                                          << QStringList{"0,0,0,0"};
    QTest::newRow("offset x 1920, left edge") << full << QPoint(1920, 0) << Actions{{Action::Press, QPoint(0, 270)}}
                                              << QStringList{"1,1920,540,0"};
    QTest::newRow("offsets added after the clamp")
        << full << QPoint(100, 200) << Actions{{Action::Move, QPoint(960, 540)}} << QStringList{"0,2019,1279,0"};
    // Stored offsets of any size: the sum is held to int, never wrapped.
    QTest::newRow("offsets near INT_MAX held to int")
        << full << QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 100)
        << Actions{{Action::Move, QPoint(960, 540)}} << QStringList{"0,2147483647,2147483647,0"};
    QTest::newRow("right and middle buttons held, left released")
        << full << QPoint()
        << Actions{{Action::Press, centre, Qt::RightButton},
                   {Action::Press, centre, Qt::MiddleButton},
                   {Action::Press, centre, Qt::LeftButton},
                   {Action::Release, centre, Qt::LeftButton}}
        << QStringList{"2,960,540,0", "6,960,540,0", "7,960,540,0", "6,960,540,0"};
    QTest::newRow("wheel both ways at the last point with the buttons held")
        << full << QPoint()
        << Actions{{Action::Press, QPoint(100, 50)},
                   {Action::Wheel, centre, Qt::NoButton, 120},
                   {Action::Wheel, centre, Qt::NoButton, -120}}
        << QStringList{"1,200,100,0", "1,200,100,120", "1,200,100,136"};
    QTest::newRow("moves without a button") << full << QPoint()
                                            << Actions{{Action::Move, QPoint(10, 20)}, {Action::Move, QPoint(11, 21)}}
                                            << QStringList{"0,20,40,0", "0,22,42,0"};
    QTest::newRow("record without a size maps into 1920 x 1080")
        << QSize(0, 0) << QPoint() << Actions{{Action::Press, centre}} << QStringList{"1,960,540,0"};
    QTest::newRow("record of 1280 x 720") << QSize(1280, 720) << QPoint() << Actions{{Action::Press, centre}}
                                          << QStringList{"1,640,360,0"};
}

void TestKvmWindow::mouseAndWheel()
{
    QFETCH(QSize, recordSize);
    QFETCH(QPoint, offset);
    QFETCH(Actions, actions);
    QFETCH(QStringList, sent);
    if (!offset.isNull()) {
        SourceExtensionInfo row;
        std::memset(&row, 0, sizeof row);
        std::strcpy(row.id, "src-1");
        row.rel_pos_x = offset.x();
        row.rel_pos_y = offset.y();
        QCOMPARE(SQLiteDB::SourceExtensionTable().add(row), 0);
    }
    // The encoder stays silent, so the record's size holds.
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2), recordSize.width(), recordSize.height()));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(widget()->offsets(), offset);
    for (const Action &a : actions)
        perform(widget(), a);
    QVERIFY(m_input->waitCommands(sent.size()));
    QCOMPARE(events(), sent);
    // One datagram per action, each from a socket of its own.
    QTest::qWait(50);
    QCOMPARE(m_input->commands().size(), sent.size());
}

void TestKvmWindow::inputSizeReply_data()
{
    QTest::addColumn<int>("replyWidth");
    QTest::addColumn<int>("replyHeight");
    QTest::addColumn<int>("replyLength"); // -1: as built (204 bytes)
    QTest::addColumn<bool>("fromOtherAddress");
    QTest::addColumn<QString>("centre");
    QTest::newRow("1280 x 720 from the encoder") << 1280 << 720 << -1 << false << "1,640,360,0";
    QTest::newRow("cut to 203 bytes") << 1280 << 720 << 203 << false << "1,960,540,0";
    QTest::newRow("204 bytes from another address") << 1280 << 720 << -1 << true << "1,960,540,0";
    QTest::newRow("zero width") << 0 << 720 << -1 << false << "1,960,540,0";
    QTest::newRow("side of 16384") << 16384 << 720 << -1 << false << "1,8192,360,0";
    QTest::newRow("side over 16384") << 16385 << 720 << -1 << false << "1,960,540,0";
    QTest::newRow("negative height") << 1280 << -720 << -1 << false << "1,960,540,0";
}

// The query goes out on taking the source; only a full reply of the encoder itself, with a
// size the mapping can carry, replaces the record's size.
void TestKvmWindow::inputSizeReply()
{
    QFETCH(int, replyWidth);
    QFETCH(int, replyHeight);
    QFETCH(int, replyLength);
    QFETCH(bool, fromOtherAddress);
    QFETCH(QString, centre);
    FakeNodeInfo info;
    info.viWidth = replyWidth;
    info.viHeight = replyHeight;
    m_binary->setInfo(info);
    m_binary->setReplyLength(0x679B, replyLength);
    m_binary->setBinaryAnswering(!fromOtherAddress);
    FakeNode other(nodeIp(3), info);

    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    // The query: 156 bytes, 0x679A, the wildcard address and MAC.
    QVERIFY(m_binary->waitBinaryRequests(1));
    const FakeDatagram query = m_binary->binaryRequests().first();
    QCOMPARE(query.bytes.size(), 156);
    QCOMPARE(u32At(query.bytes, 4), quint32(0x679A));
    QCOMPARE(u32At(query.bytes, 12), quint32(136));
    QCOMPARE(u32At(query.bytes, 20), quint32(1));
    QCOMPARE(textAt(query.bytes, 24, 64), QByteArray("255.255.255.255"));
    QCOMPARE(textAt(query.bytes, 88, 64), QByteArray("FF:FF:FF:FF:FF:FF"));
    QVERIFY(zerosAt(query.bytes, 152, 4));

    if (fromOtherAddress) {
        const QByteArray reply = other.buildReply(0x679A);
        QCOMPARE(reply.size(), 204);
        other.sendRaw(reply, query.source, query.port);
    }
    QVERIFY(m_replies->count() > 0 || m_replies->wait(3000));
    QCOMPARE(m_replies->count(), 1);
    QCOMPARE(m_replies->first().at(0).toString(), fromOtherAddress ? nodeIp(3) : nodeIp(2));

    perform(widget(), {Action::Press, QPoint(480, 270)});
    QVERIFY(m_input->waitCommands(1));
    QCOMPARE(events(), QStringList{centre});
}

void TestKvmWindow::touchGestures_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("held for the long press")
        << "hold" << QStringList{"1,960,540,0", "2,960,540,0", "0,960,540,0", "0,960,540,0"};
    QTest::newRow("moved 20 mapped pixels, held") << "move20" << QStringList{"1,960,540,0", "1,980,540,0",
                                                                             "0,980,540,0"};
    QTest::newRow("moved 18 mapped pixels, held")
        << "move18" << QStringList{"1,960,540,0", "1,978,540,0", "2,978,540,0", "0,978,540,0", "0,978,540,0"};
    QTest::newRow("double tap") << "double"
                                << QStringList{"1,960,540,0", "0,960,540,0", "1,960,540,0", "0,1000,540,0"};
    QTest::newRow("third tap presses at once")
        << "triple" << QStringList{"1,960,540,0", "0,960,540,0", "0,960,540,0", "1,960,540,0", "0,960,540,0"};
    QTest::newRow("two fingers down by 10 and 20") << "twoDown" << QStringList{"0,600,540,0", "0,600,550,15",
                                                                               "0,600,550,0"};
    QTest::newRow("two fingers up by 10 and 20") << "twoUp" << QStringList{"0,600,540,0", "0,600,530,241",
                                                                           "0,600,530,0"};
    QTest::newRow("two fingers apart") << "twoApart" << QStringList{"0,600,540,0", "0,600,550,0"};
}

void TestKvmWindow::touchGestures()
{
    QFETCH(QString, gesture);
    QFETCH(QStringList, sent);
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    KvmGestureTiming timing;
    timing.longPressMs = 300;
    // Wide enough for a loaded machine: the second tap must land inside it.
    timing.doubleTapMs = gesture == "hold" ? 220 : 3000;
    // A third tap must come before the double tap's press.
    if (gesture == "triple")
        timing.secondTapMs = 3000;
    widget()->setGestureTiming(timing);
    QWidget *w = widget();
    const QPoint centre(480, 270);

    if (gesture == "hold") {
        QTest::touchEvent(w, m_touch).press(0, centre, w);
        QVERIFY(m_input->waitCommands(3));
        QTest::touchEvent(w, m_touch).release(0, centre, w);
    } else if (gesture == "move20" || gesture == "move18") {
        const QPoint moved = centre + QPoint(gesture == "move20" ? 10 : 9, 0);
        QTest::touchEvent(w, m_touch).press(0, centre, w);
        QTest::touchEvent(w, m_touch).move(0, moved, w);
        if (gesture == "move18")
            QVERIFY(m_input->waitCommands(4));
        else
            QTest::qWait(2 * timing.longPressMs);
        QTest::touchEvent(w, m_touch).release(0, moved, w);
    } else if (gesture == "double" || gesture == "triple") {
        QTest::touchEvent(w, m_touch).press(0, centre, w);
        QTest::touchEvent(w, m_touch).release(0, centre, w);
        QTest::touchEvent(w, m_touch).press(0, centre + QPoint(20, 0), w);
        if (gesture == "double") {
            // The press at the first tap's point follows shortly; the finger lifts after it.
            QVERIFY(m_input->waitCommands(3));
            QTest::touchEvent(w, m_touch).release(0, centre + QPoint(20, 0), w);
        } else {
            QTest::touchEvent(w, m_touch).release(0, centre, w);
            QTest::touchEvent(w, m_touch).press(0, centre, w);
            QTest::touchEvent(w, m_touch).release(0, centre, w);
        }
    } else {
        const QPoint a(300, 270), b(600, 270);
        QTest::touchEvent(w, m_touch).press(0, a, w).press(1, b, w);
        if (gesture == "twoDown")
            QTest::touchEvent(w, m_touch).move(0, a + QPoint(0, 5), w).move(1, b + QPoint(0, 10), w);
        else if (gesture == "twoUp")
            QTest::touchEvent(w, m_touch).move(0, a - QPoint(0, 5), w).move(1, b - QPoint(0, 10), w);
        else
            QTest::touchEvent(w, m_touch).move(0, a + QPoint(0, 5), w).move(1, b - QPoint(0, 10), w);
        const QPoint end = gesture == "twoUp" ? a - QPoint(0, 5) : a + QPoint(0, 5);
        QTest::touchEvent(w, m_touch).release(0, end, w).release(1, b, w);
    }
    QVERIFY(m_input->waitCommands(sent.size()));
    QCOMPARE(events(), sent);
    // Nothing late: the long press of a moved or ended touch never fires, nor a double
    // tap's press after a third tap.
    QTest::qWait(gesture == "triple" ? timing.secondTapMs + 200 : 2 * timing.longPressMs);
    QCOMPARE(events(), sent);
}

// The title bar takes a touch that begins on it; afterwards the mouse works again.
void TestKvmWindow::touchOnTitleBarSendsNothing()
{
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    KvmControlForm *bar = widget()->controlForm();
    QCOMPARE(bar->geometry(), QRect(280, 0, 400, 63));
    const QPoint onBar = bar->geometry().center();
    QWidget *w = widget();
    QTest::touchEvent(w, m_touch).press(0, onBar, w);
    QTest::touchEvent(w, m_touch).move(0, onBar + QPoint(30, 0), w);
    QTest::touchEvent(w, m_touch).release(0, onBar + QPoint(30, 0), w);
    settle();
    perform(w, {Action::Move, QPoint(480, 270)});
    QVERIFY(m_input->waitCommands(1));
    QCOMPARE(events(), QStringList{"0,960,540,0"});
}

// A left drag moves the bar with the pointer; its press and release stay the bar's and
// never reach the remote PC; a resize centres the bar again.
void TestKvmWindow::titleBarDrags()
{
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    KvmControlForm *bar = widget()->controlForm();
    QWindow *window = m_page->windowHandle();
    const QPoint grip = bar->mapTo(m_page.get(), QPoint(10, 30)); // the spacer left of the name
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(window, grip + QPoint(-100, 200));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grip + QPoint(-100, 200));
    QTRY_COMPARE_WITH_TIMEOUT(bar->geometry(), QRect(180, 200, 400, 63), 3000);
    // A release ends the drag.
    QTest::mouseMove(window, grip + QPoint(50, 50));
    settle();
    QCOMPARE(bar->pos(), QPoint(180, 200));
    QTest::qWait(100);
    for (const QString &e : events())
        QVERIFY2(e.startsWith("0,"), qPrintable(e));
    m_frame->setFixedSize(800, 450);
    settle();
    QCOMPARE(bar->pos(), QPoint(200, 0));
}

// No address: no query, no event, yet the preview starts.
void TestKvmWindow::emptyIpSendsNothing()
{
    SourceInfo record = encoderRecord(nodeIp(2));
    std::memset(record.ip, 0, sizeof record.ip);
    open(record);
    if (QTest::currentTestFailed())
        return;
    QWidget *w = widget();
    perform(w, {Action::Press, QPoint(480, 270)});
    perform(w, {Action::Release, QPoint(480, 270)});
    perform(w, {Action::Wheel, QPoint(480, 270), Qt::NoButton, 120});
    QTest::touchEvent(w, m_touch).press(0, QPoint(100, 300), w);
    QTest::touchEvent(w, m_touch).release(0, QPoint(100, 300), w);
    QCOMPARE(VideoClientManager::instance()->views("src-1_1").size(), 1);
    int seenInput = 0;
    int seenCommands = 0;
    int seenBinary = 0;
    QCOMPARE(commandsUntilFence(*m_input, 6001, &seenInput), QStringList());
    QCOMPARE(commandsUntilFence(*m_binary, &seenCommands), QStringList());
    QCOMPARE(binaryRequestsUntilFence(*m_binary, &seenBinary), QStringList());
}

// The offsets button runs the dialog with the current offsets; accepted values apply at
// once and stay stored for the source; a rejected dialog changes nothing.
void TestKvmWindow::offsetsDialog()
{
    OffsetsPrompt prompt;
    Prompt::install(&prompt);
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    prompt.newX = 1920;
    prompt.newY = 0;
    widget()->controlForm()->offsetsButton()->click();
    QCOMPARE(prompt.runs, 1);
    QCOMPARE(QPoint(prompt.shownX, prompt.shownY), QPoint(0, 0));
    perform(widget(), {Action::Press, QPoint(0, 270)});
    QVERIFY(m_input->waitCommands(1));
    QCOMPARE(events(), QStringList{"1,1920,540,0"});

    prompt.accept = false;
    prompt.newX = 5;
    prompt.newY = 5;
    widget()->controlForm()->offsetsButton()->click();
    QCOMPARE(QPoint(prompt.shownX, prompt.shownY), QPoint(1920, 0));
    QCOMPARE(widget()->offsets(), QPoint(1920, 0));

    // A new window for the source reads them back.
    delete m_frame.data();
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(widget()->offsets(), QPoint(1920, 0));
}

void TestKvmWindow::localAddressAndCard_data()
{
    QTest::addColumn<int>("vlanMode");
    QTest::addColumn<QString>("localIp");
    QTest::addColumn<QString>("sender"); // empty: any
    QTest::newRow("no card selected") << 0 << "" << "";
    QTest::newRow("card selected, no network mode") << 0 << nodeIp(5) << "";
    QTest::newRow("card selected, network mode") << 1 << nodeIp(5) << nodeIp(5);
}

// local_ip carries the selected card's address, and in network mode the datagram leaves
// from that card.
void TestKvmWindow::localAddressAndCard()
{
    QFETCH(int, vlanMode);
    QFETCH(QString, localIp);
    QFETCH(QString, sender);
    GlobalData::instance()->setInterfaceProvider(fakeCardProvider({fakeCard("eth0", nodeIp(5), nodeIp(255))}));
    GlobalData::instance()->setSelectedLocalIp(localIp);
    UIData::instance()->setVlanMode(vlanMode);
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    perform(widget(), {Action::Press, QPoint(480, 270)});
    QVERIFY(m_input->waitCommands(1));
    QCOMPARE(events(localIp.toLatin1()), QStringList{"1,960,540,0"});
    if (!sender.isEmpty())
        QCOMPARE(m_input->commands().first().source, sender);
}

// A widget without an area has nothing to map onto.
void TestKvmWindow::noAreaSendsNothing()
{
    m_binary->setBinaryAnswering(false);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    m_frame->setFixedSize(0, 0);
    settle();
    QCOMPARE(widget()->size(), QSize(0, 0));
    perform(widget(), {Action::Press, QPoint(0, 0)});
    perform(widget(), {Action::Wheel, QPoint(0, 0), Qt::NoButton, 120});
    m_frame->setFixedSize(kPage);
    settle();
    perform(widget(), {Action::Release, QPoint(480, 270)});
    QVERIFY(m_input->waitCommands(1));
    QCOMPARE(events(), QStringList{"0,960,540,0"});
}

// The title bar's close button hides the window through the frame; destroying the frame
// unregisters its view.
void TestKvmWindow::closeButtonHides()
{
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(widget()->controlForm()->title(), QStringLiteral("机房一号"));
    QCOMPARE(VideoClientManager::instance()->views("src-1_1").size(), 1);
    QSignalSpy hides(m_frame.data(), &KvmPreviewFrame::signalHide);
    widget()->controlForm()->closeButton()->click();
    QCOMPARE(hides.count(), 1);
    delete m_frame.data();
    QVERIFY(VideoClientManager::instance()->views("src-1_1").isEmpty());
}

void TestKvmWindow::barButtonsRead_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("close") << true;
    QTest::newRow("offsets") << false;
}

// The title bar's buttons as drawn over the preview (kept for CI): the close cross, the
// only way back to the pages, and the offsets arrows each contrast at least 3:1 with the
// button's colour under them, over more than a few pixels.
void TestKvmWindow::barButtonsRead()
{
    QFETCH(bool, close);
    open(encoderRecord(nodeIp(2)));
    if (QTest::currentTestFailed())
        return;
    KvmControlForm *bar = widget()->controlForm();
    QToolButton *button = close ? bar->closeButton() : bar->offsetsButton();
    QVERIFY(button->isVisible());
    flushEvents();
    const QImage shot = m_page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (close)
        QVERIFY(keepArtifact(shot.copy(QRect(bar->mapTo(m_page.get(), QPoint(0, 0)), bar->size())), "kvm_bar.png"));
    const QRect area(button->mapTo(m_page.get(), QPoint(0, 0)), button->size());
    QColor back, ink;
    const double ratio = inkContrast(shot, area, &back, &ink);
    const QRect marked = inkBounds(shot, [&back](const QColor &c) { return contrastRatio(c, back) >= 3; }, area);
    const QString figure = QStringLiteral("%1: %2 on %3, %4:1, mark %5x%6")
                               .arg(close ? "close" : "offsets", ink.name(), back.name())
                               .arg(ratio, 0, 'f', 2).arg(marked.width()).arg(marked.height());
    qInfo().noquote() << figure;
    QVERIFY2(ratio >= 3, qPrintable(figure));
    QVERIFY2(marked.width() >= area.width() / 3 && marked.height() >= area.height() / 3, qPrintable(figure));
}

// From a page's KVM button to the encoder: the fake answers the size query with 1280 x 720,
// and a press at the preview's centre arrives as a left press at (640, 360).
void TestKvmWindow::endToEndFromPage()
{
    FakeNodeInfo info;
    info.viWidth = 1280;
    info.viHeight = 720;
    m_binary->setInfo(info);
    PopupPage page(*m_env);
    UIData::instance()->setCurrentSource(encoderRecord(nodeIp(2)));
    auto resetSource = qScopeGuard([] { UIData::instance()->setCurrentSource(SourceInfo{}); });
    QVERIFY(QTest::qWaitForWindowExposed(page.page.data()));
    clickKvmButton(page);
    KvmPreviewFrame *kvm = page.popups<KvmPreviewFrame>().value(0);
    QVERIFY(kvm && kvm->isVisible());
    const QVector<StreamView *> views = VideoClientManager::instance()->views("src-1_1");
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.first(), static_cast<StreamView *>(kvm->previewWidget()->view()));
    QVERIFY(m_binary->waitBinaryRequests(1));
    QTRY_COMPARE_WITH_TIMEOUT(kvm->previewWidget()->targetSize(), QSize(1280, 720), kHangGuardMs);

    // The page's height follows the screen's, odd or even: the centre maps to the middle of
    // 1280 x 720, to the pixel where the height is even.
    KvmPreviewWidget *w = kvm->previewWidget();
    const QSize size = w->size();
    QCOMPARE(size.width(), 800);
    const QPoint centre(size.width() / 2, size.height() / 2);
    const QString expected = QStringLiteral("%1,%2,0").arg(centre.x() * 1280 / size.width()).arg(centre.y() * 720 / size.height());
    if (size.height() % 2 == 0)
        QCOMPARE(expected, QStringLiteral("640,360,0"));
    else
        QCOMPARE(expected, QStringLiteral("640,359,0"));
    const QPoint onPage = w->mapTo(page.page.data(), centre);
    // The window system may move the pointer there first: a move with no button.
    QTest::mousePress(page.page->windowHandle(), Qt::LeftButton, Qt::NoModifier, onPage);
    QTRY_COMPARE_WITH_TIMEOUT(events().value(events().size() - 1), "1," + expected, 3000);
    const int pressedAt = events().size();
    QTest::mouseRelease(page.page->windowHandle(), Qt::LeftButton, Qt::NoModifier, onPage);
    QVERIFY(m_input->waitCommands(pressedAt + 1));
    QCOMPARE(events().mid(pressedAt - 1), QStringList({"1," + expected, "0," + expected}));
    for (const QString &e : events().mid(0, pressedAt - 1))
        QCOMPARE(e, "0," + expected);
    QCOMPARE(page.messages(), QStringList());
}

// The usual way in: the encoder's picture already shows in the preview strip beside
// another encoder's. The page's KVM button pauses every other preview, yet the window's
// own view keeps receiving the encoder's pictures; closing it lets the others run again.
void TestKvmWindow::ownStreamRunsWhileOthersPause()
{
    StreamGen gen({QStringLiteral("libx264"), 256, 144, 25, 10});
    QVERIFY(gen.isValid());
    const QList<FakeEncoderPicture> clip = FakeEncoder::pictures(
        gen.encodeClip(10, [](AVFrame *frame, int) { fillBlocks(frame, {{76, 85, 240}}, 1, 1); }), 0, 25, 256, 144);
    std::vector<std::unique_ptr<FakeEncoder>> encoders;
    for (int host : {2, 3}) {
        encoders.emplace_back(new FakeEncoder(nodeIp(host)));
        encoders.back()->setPlaylist(clip);
        encoders.back()->setRepeat(true);
        encoders.back()->setPaced(true);
        QVERIFY(encoders.back()->listen());
    }
    UserInfo admin{};
    std::strcpy(admin.name, "admin");
    QCOMPARE(SQLiteDB::UserTable().insertAdmin(&admin), 0);
    for (int host : {2, 3}) {
        DataQRM_Source_DevInfo row = encoderChannelRow("src-" + QByteArray::number(host - 1), "Source",
                                                       nodeIp(host).toLatin1(), host);
        row.b_server = 0;
        QCOMPARE(SQLiteDB::SourceTable().add(&row, 0), 0);
    }
    PreviewFrame strip;
    strip.startTimer()->stop();
    strip.setItemStyle(QStringLiteral("#ffffff"), QStringLiteral("#c0c0c0"), 14, 0);
    strip.setFrameSize(600, 150);
    strip.setDirection(0);
    strip.setShowItemNum(2);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.startVisiblePreviews();
    QCOMPARE(strip.tileCount(), 2);
    VideoView *kvmSource = strip.tileAt(0)->view();
    VideoView *other = strip.tileAt(1)->view();
    QTRY_VERIFY_WITH_TIMEOUT(kvmSource->frames()->hasPicture() && other->frames()->hasPicture(), 15000);

    PopupPage page(*m_env);
    UIData::instance()->setCurrentSource(encoderRecord(nodeIp(2)));
    auto resetSource = qScopeGuard([] { UIData::instance()->setCurrentSource(SourceInfo{}); });
    QVERIFY(QTest::qWaitForWindowExposed(page.page.data()));
    clickKvmButton(page);
    QPointer<KvmPreviewFrame> kvm = page.popups<KvmPreviewFrame>().value(0);
    QVERIFY(kvm && kvm->isVisible());
    QVERIFY(other->frozen.load());
    VideoView *kvmView = kvm->previewWidget()->view();
    QTRY_VERIFY_WITH_TIMEOUT(kvmView->frames()->hasPicture(), 15000);
    // Counted from the window's first picture on, long after the pause took hold.
    QSignalSpy otherPictures(other->frames(), &VideoFrameStore::signalUpdate);
    QSignalSpy kvmPictures(kvmView->frames(), &VideoFrameStore::signalUpdate);
    QTRY_VERIFY_WITH_TIMEOUT(kvmPictures.count() >= 5, 15000);
    // While the window took five pictures, the other preview took none.
    QCOMPARE(otherPictures.count(), 0);
    QVERIFY(other->frozen.load());

    emit kvm->signalHide();
    settle();
    QVERIFY(kvm.isNull());
    QVERIFY(!other->frozen.load());
    QTRY_VERIFY_WITH_TIMEOUT(otherPictures.count() > 0, 15000);
    QCOMPARE(page.messages(), QStringList());
}

VELSTRO_ISOLATED_TEST_MAIN(TestKvmWindow, QApplication)
#include "tst_kvmwindow.moc"
