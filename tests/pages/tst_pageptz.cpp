// Camera control from the page's PTZ buttons: which camera a button drives (the current
// source or the selected window of the reporting wall stack), the five refusals the
// operator is told about, the 329 bytes of each request, the stop that follows a held
// movement, and one press and release carried through the camera client to a camera.
#include "core/globaldata.h"
#include "pages/camerarequests.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "sources/onvifclient.h"
#include "sources/ptzrequest.h"

#include "currentsource.h"
#include "dbtestutil.h"
#include "fakeonvifcamera.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"
#include "threadcount.h"

#include <QMouseEvent>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kCameraUrl = "rtsp://admin:s3cret@127.0.0.74:554/Streaming/Channels/101";

// A stand-in for a wall stack that reports its current node to the page.
class ReportingStack : public QObject
{
    Q_OBJECT
signals:
    void signalGetCurrentNode(QString ip, int model);
};

// One request as the camera client would read it.
struct Posted
{
    qint32 type = 0;
    int bytes = 0;
    QByteArray id;
    QByteArray url;
    qint32 control = -1;
    float speed = -1;
    int preset = -1;
    QByteArray raw;
};

Posted decode(const ReqMsg &msg)
{
    Posted p;
    p.type = msg.type;
    p.bytes = msg.data.size();
    p.raw = msg.data;
    PtzRequest r;
    if (!PtzRequest::fromBytes(msg.data, &r))
        return p;
    p.id = QByteArray(r.id, int(qstrnlen(r.id, sizeof r.id)));
    p.url = QByteArray(r.url, int(qstrnlen(r.url, sizeof r.url)));
    p.control = r.control;
    p.speed = r.speed;
    p.preset = r.preset;
    return p;
}

} // namespace

class TestPagePtz : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void requestBytes_data();
    void requestBytes();
    void releaseStopsOnlyHeldCodes_data();
    void releaseStopsOnlyHeldCodes();
    void windowCameraWritesDebugLines();
    void longTextsAreCut();
    void queuedFromTheButton();
    void reachesTheCamera();

private:
    // Press (and release) from a button as its builder wires it, run directly.
    void press(PtzButton *button);
    void release(PtzButton *button);
    // Makes a stack the page's reporting stack, whose selected window plays source.
    void reportWindow(const SourceInfo &source);
    QStringList shownMessages();

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    QScopedPointer<CurrentSourceGuard> m_source;
    std::unique_ptr<PageWidget> m_page;
    std::unique_ptr<ReportingStack> m_stack;
    InfoPrompt m_prompt;
    QList<ReqMsg> m_posted;
    SourceInfo m_windowSource{};
};

void TestPagePtz::init()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    m_db.reset(new FreshDb);
    QVERIFY(m_db->files.isValid());
    m_source.reset(new CurrentSourceGuard);
    m_source->set(SourceInfo{});
    GlobalData::instance();
    Prompt::install(&m_prompt);
    m_prompt.shown.clear();
    m_posted.clear();
    CameraRequests::setPoster([this](const ReqMsg &msg) { m_posted.append(msg); });
    std::memset(&m_windowSource, 0, sizeof m_windowSource);
    PageWidget::setWindowSourceReader([this](QObject *) { return m_windowSource; });
    const QString file = m_env->path("p/page.json");
    QVERIFY(writeFile(file, R"({"Control":[]})"));
    m_page = std::make_unique<PageWidget>(1, 0, file);
}

void TestPagePtz::cleanup()
{
    m_page.reset();
    m_stack.reset();
    PageWidget::setWindowSourceReader({});
    CameraRequests::setPoster({});
    Prompt::install(nullptr);
    m_source.reset();
    m_db.reset();
    m_env.reset();
}

void TestPagePtz::press(PtzButton *button)
{
    QObject::connect(button, &MyQButton::signalOnPress, m_page.get(), &PageWidget::onPtzButtonPress);
    emit button->signalOnPress();
    QObject::disconnect(button, &MyQButton::signalOnPress, m_page.get(), &PageWidget::onPtzButtonPress);
}

void TestPagePtz::release(PtzButton *button)
{
    QObject::connect(button, &MyQButton::signalOnRelease, m_page.get(), &PageWidget::onPtzButtonRelease);
    emit button->signalOnRelease();
    QObject::disconnect(button, &MyQButton::signalOnRelease, m_page.get(), &PageWidget::onPtzButtonRelease);
}

void TestPagePtz::reportWindow(const SourceInfo &source)
{
    m_windowSource = source;
    m_stack = std::make_unique<ReportingStack>();
    QObject::connect(m_stack.get(), &ReportingStack::signalGetCurrentNode, m_page.get(),
                     &PageWidget::slotGetCurrentNode);
    emit m_stack->signalGetCurrentNode("127.0.0.21", 3);
}

// The boxes are posted to the event loop; the installed prompt answers them there.
QStringList TestPagePtz::shownMessages()
{
    QCoreApplication::processEvents();
    return m_prompt.shown;
}

void TestPagePtz::refusals_data()
{
    QTest::addColumn<int>("classification");
    QTest::addColumn<bool>("stack");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("language");
    const QByteArray rtmp = "rtmp://127.0.0.74/live/a";
    QTest::newRow("source: none current") << 1 << false << QByteArray() << QByteArray() << "提示|请选择的摄像头信号" << 0;
    QTest::newRow("source: id but no url") << 2 << false << QByteArray("s1") << QByteArray() << "提示|选择的信号不是摄像头"
                                           << 0;
    QTest::newRow("source: rtmp") << 1 << false << QByteArray("s1") << rtmp << "提示|选择的信号不是摄像头" << 0;
    QTest::newRow("source: RTSP in capitals") << -1 << false << QByteArray("s1")
                                              << QByteArray("RTSP://127.0.0.74/a") << "提示|选择的信号不是摄像头" << 0;
    QTest::newRow("window: no stack") << 0 << false << QByteArray("s1") << kCameraUrl << "提示|大屏不存在" << 0;
    QTest::newRow("window: no window") << 0 << true << QByteArray() << kCameraUrl << "提示|请选择的摄像头窗口" << 0;
    QTest::newRow("window: rtmp") << 0 << true << QByteArray("w1") << rtmp << "提示|选择的窗口不是摄像头" << 0;
    QTest::newRow("English: no current source") << 1 << false << QByteArray() << QByteArray()
                                                << "Notice|Please select a camera source" << 2;
    QTest::newRow("English: window not a camera") << 0 << true << QByteArray("w1") << rtmp
                                                  << "Notice|The selected window is not a camera" << 2;
    QTest::newRow("Traditional: no window") << 0 << true << QByteArray() << kCameraUrl << "提示|請選擇攝影機視窗" << 1;
    QTest::newRow("Russian: not a camera") << 1 << false << QByteArray("s1") << rtmp
                                           << "Уведомление|Выбранный источник не является камерой" << 3;
}

// Each refusal is told once on press; nothing is sent, and the release neither tells
// nor sends anything.
void TestPagePtz::refusals()
{
    QFETCH(int, classification);
    QFETCH(bool, stack);
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, url);
    QFETCH(QString, message);
    QFETCH(int, language);
    // The texts as the Parts give them (the Simplified Chinese translations keep them),
    // or as the other languages say them.
    const int languageBefore = UIData::instance()->getLanguage();
    const auto restore = qScopeGuard([languageBefore] { UIData::instance()->setLanguage(languageBefore); });
    UIData::instance()->setLanguage(language);
    const SourceInfo source = sourceRecord(id, "127.0.0.74", 5, url);
    if (classification == 0) {
        // The current source is a good camera: only the window counts.
        m_source->set(sourceRecord("cur", "127.0.0.74", 5, kCameraUrl));
        if (stack)
            reportWindow(source);
    } else {
        m_source->set(source);
        reportWindow(sourceRecord("win", "127.0.0.74", 5, kCameraUrl));
    }
    PtzButton button;
    button.classification = classification;
    button.control = 1;
    press(&button);
    QCOMPARE(shownMessages(), QStringList{message});
    QVERIFY(m_posted.isEmpty());
    release(&button);
    QCOMPARE(shownMessages(), QStringList{message});
    QVERIFY(m_posted.isEmpty());
}

void TestPagePtz::requestBytes_data()
{
    QTest::addColumn<int>("classification");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("preset");
    QTest::addColumn<float>("wantSpeed");
    QTest::addColumn<int>("wantPreset");
    QTest::newRow("window, speed over 10, preset's low byte") << 0 << 1 << 15 << 0x0134 << 1.0f << 0x34;
    QTest::newRow("source, speed 5") << 1 << 9 << 5 << 3 << 0.5f << 3;
    QTest::newRow("source, speed below 0") << 1 << 0 << -3 << 255 << 0.0f << 255;
    QTest::newRow("source, speed 7, negative preset") << 1 << 14 << 7 << -1 << 0.7f << 0xff;
}

// The 329 bytes: id at 0, url at 64, control at 320, float speed at 324, preset at 328,
// zero-filled elsewhere, in a request of type 111.
void TestPagePtz::requestBytes()
{
    QFETCH(int, classification);
    QFETCH(int, control);
    QFETCH(int, speed);
    QFETCH(int, preset);
    QFETCH(float, wantSpeed);
    QFETCH(int, wantPreset);
    const SourceInfo camera = sourceRecord("0123456789abcdef0123456789abcdef", "127.0.0.74", 5, kCameraUrl);
    if (classification == 0)
        reportWindow(camera);
    else
        m_source->set(camera);
    PtzButton button;
    button.classification = classification;
    button.control = control;
    button.speed = speed;
    button.preset = preset;
    press(&button);
    QVERIFY(shownMessages().isEmpty());
    QCOMPARE(m_posted.size(), 1);
    const Posted got = decode(m_posted[0]);
    QCOMPARE(got.type, 111);
    QCOMPARE(got.bytes, 329);
    QCOMPARE(got.id, QByteArray("0123456789abcdef0123456789abcdef"));
    QCOMPARE(got.url, kCameraUrl);
    QCOMPARE(got.control, control);
    QCOMPARE(got.speed, wantSpeed);
    QCOMPARE(got.preset, wantPreset);
    // Little-endian fields at their offsets, zeros after each text.
    QCOMPARE(quint8(got.raw[320]), quint8(control));
    QCOMPARE(got.raw.mid(321, 3), QByteArray(3, '\0'));
    QCOMPARE(quint8(got.raw[328]), quint8(wantPreset));
    QCOMPARE(got.raw.mid(32, 32), QByteArray(32, '\0'));
    QCOMPARE(got.raw.mid(64 + kCameraUrl.size(), 256 - kCameraUrl.size()), QByteArray(256 - kCameraUrl.size(), '\0'));
}

void TestPagePtz::releaseStopsOnlyHeldCodes_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("stops");
    for (int code : {1, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17})
        QTest::addRow("code %d", code) << code << true;
    for (int code : {0, 5, 8, 9, 18, -1})
        QTest::addRow("code %d", code) << code << false;
}

// Release: control 5, speed 0, preset 0 for the held codes; nothing for the others.
void TestPagePtz::releaseStopsOnlyHeldCodes()
{
    QFETCH(int, control);
    QFETCH(bool, stops);
    m_source->set(sourceRecord("cam", "127.0.0.74", 5, kCameraUrl));
    PtzButton button;
    button.classification = 1;
    button.control = control;
    button.speed = 8;
    button.preset = 4;
    release(&button);
    QVERIFY(shownMessages().isEmpty());
    if (!stops) {
        QVERIFY(m_posted.isEmpty());
        return;
    }
    QCOMPARE(m_posted.size(), 1);
    const Posted got = decode(m_posted[0]);
    QCOMPARE(got.type, 111);
    QCOMPARE(got.id, QByteArray("cam"));
    QCOMPARE(got.url, kCameraUrl);
    QCOMPARE(got.control, 5);
    QCOMPARE(got.speed, 0.0f);
    QCOMPARE(got.preset, 0);
}

// The window case says what it sends, without the address (it may hold a password);
// the source case says nothing.
void TestPagePtz::windowCameraWritesDebugLines()
{
    reportWindow(sourceRecord("win", "127.0.0.74", 5, kCameraUrl));
    PtzButton button;
    button.classification = 0;
    button.control = 2;
    button.speed = 6;
    button.preset = 9;
    LogCapture log;
    press(&button);
    release(&button);
    QCOMPARE(m_posted.size(), 2);
    QVERIFY2(log.contains("PageWidget::onPtzButtonPress 2 6 9"), qPrintable(log.lines().join('|')));
    QVERIFY2(log.contains("PageWidget::onPtzButtonRelease 5 0 0"), qPrintable(log.lines().join('|')));
    QVERIFY(!log.contains("s3cret"));
    QVERIFY(!log.contains("rtsp://"));

    log.clear();
    m_source->set(sourceRecord("cur", "127.0.0.74", 5, kCameraUrl));
    button.classification = 1;
    press(&button);
    release(&button);
    QCOMPARE(m_posted.size(), 4);
    QVERIFY(!log.contains("PageWidget::onPtz"));
}

// A full-length address fills the url field with its terminator kept.
void TestPagePtz::longTextsAreCut()
{
    const QByteArray url = "rtsp://127.0.0.74/" + QByteArray(237, 'p'); // 255 bytes
    SourceInfo camera = sourceRecord("cam", "127.0.0.74", 5, url);
    std::memset(camera.id, 'i', sizeof camera.id); // no terminator in the record
    m_source->set(camera);
    PtzButton button;
    button.classification = 1;
    button.control = 1;
    press(&button);
    QCOMPARE(m_posted.size(), 1);
    const Posted got = decode(m_posted[0]);
    QCOMPARE(got.url, url);
    QCOMPARE(got.raw[64 + 255], '\0');
    QCOMPARE(got.id, QByteArray(40, 'i'));
}

// Wired queued, as the page connects its PTZ buttons: both slots run from the event
// loop, after the button's own handling, and still know their button.
void TestPagePtz::queuedFromTheButton()
{
    m_source->set(sourceRecord("cam", "127.0.0.74", 5, kCameraUrl));
    PtzButton button;
    button.classification = 1;
    button.control = 3;
    button.speed = 10;
    button.resize(80, 40);
    QVERIFY(QObject::connect(&button, SIGNAL(signalOnPress()), m_page.get(), SLOT(onPtzButtonPress()),
                             Qt::QueuedConnection));
    QVERIFY(QObject::connect(&button, SIGNAL(signalOnRelease()), m_page.get(), SLOT(onPtzButtonRelease()),
                             Qt::QueuedConnection));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(m_posted.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_posted.size(), 2, kHangGuardMs);
    QCOMPARE(decode(m_posted[0]).control, 3);
    QCOMPARE(decode(m_posted[0]).speed, 1.0f);
    QCOMPARE(decode(m_posted[1]).control, 5);
}

// Without a recorder the requests go to the camera client: a press and release of a
// move reach the camera as a move and then a stop.
void TestPagePtz::reachesTheCamera()
{
    const int threadsBefore = processThreadCount();
    CameraRequests::setPoster({});
    auto owned = std::make_unique<FakeOnvifCamera>("127.0.0.74", "admin", "s3cret");
    FakeOnvifCamera &camera = *owned;
    QVERIFY(camera.listen(0)); // a free port: runs of other build folders may hold any fixed one
    SoapOptions options;
    options.devicePort = camera.port();
    OnvifClient::setSoapOptions(options);
    const auto stop = qScopeGuard([] {
        OnvifClient::shutdown();
        OnvifClient::setSoapOptions(SoapOptions());
    });
    m_source->set(sourceRecord("cam-e2e", "127.0.0.74", 5, kCameraUrl));
    PtzButton button;
    button.classification = 1;
    button.control = 3;
    button.speed = 5;
    press(&button);
    release(&button);
    // The three address look-ups of a first request, then the move at half speed and
    // the stop, each after its profile look-up.
    QTRY_COMPARE_WITH_TIMEOUT(camera.callNames(),
                              QStringList({"GetCapabilities", "GetCapabilities", "GetCapabilities", "GetProfiles",
                                           "ContinuousMove", "GetProfiles", "Stop"}),
                              10000);
    QByteArray move;
    for (const FakeOnvifAction &action : camera.actions())
        if (action.name == "ContinuousMove")
            move = action.body;
    QVERIFY2(move.contains("0.500"), move.constData());
    OnvifClient::shutdown();
    owned.reset();
    QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= threadsBefore, 3000);
}

QTEST_MAIN(TestPagePtz)
#include "tst_pageptz.moc"
